# SPDX-License-Identifier: GPL-3.0-or-later
# The warnings and string macros every part of the program is built with, shared by the main
# build and the fuzzing project.
add_compile_options(-Wall -Wextra -Wpedantic)
add_compile_definitions(
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_URL_CAST_FROM_STRING
)
