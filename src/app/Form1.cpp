#include "Form1.h"
namespace ubrin {
Form1::Form1(QWidget *parent) : QMainWindow(parent) {}
} // namespace ubrin
