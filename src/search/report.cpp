/*
 * Formats chat into a stack buffer and hands it to the current reporter.
 */
#include "search/report.h"

#include <cstdarg>
#include <cstdio>

namespace {
Reporter silent;
}  // namespace

Reporter* reporter = &silent;

void report_chat(ChatKind kind, const char* format, ...) {
    char text[CHAT_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The buffer dies on return, so a reporter keeping text must copy it.
    reporter->chat(kind, text);
}
