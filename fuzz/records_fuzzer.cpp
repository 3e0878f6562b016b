// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: arbitrary bytes through the records file's load, save and reload.
#include "RecordsLoadCheck.h"
#include "Scrambler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, static_cast<qsizetype>(size));
#ifdef UBRIN_FUZZ_PLAIN_LINES
    // The input is the plain lines: scrambled, it is the file that a load finds.
    const QByteArray fileBytes = ubrin::crypt_decrypt(input);
#else
    const QByteArrayView fileBytes = input;
#endif
    const QString problem = ubrin::fuzzing::checkRecordsLoad(fileBytes);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "records round trip broken: %s\n", qUtf8Printable(problem));
        std::abort();
    }
    return 0;
}
