// libFuzzer target: arbitrary bytes as text and binary data-channel messages.
#include <QCoreApplication>

#include <cstdlib>

#include "core/logger.h"
#include "parse_messages_harness.h"

// Sets up the Qt application object once, before any input is run.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Set before the application object exists, so Qt sees it when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QCoreApplication keeps using argc and argv; the object itself is never
    // deleted and lives for the whole run.
    static int qargc = 1;
    static char name[] = "fuzz_parse_messages";
    static char *qargv[] = {name, nullptr};
    new QCoreApplication(qargc, qargv);
    (void)argc;
    (void)argv;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzharness::runOne(data, size);
    return 0;
}
