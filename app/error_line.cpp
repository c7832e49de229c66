#include "app/error_line.h"

namespace bt {

namespace {

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || isLineBreak(c);
}

} // namespace

void writeErrorLine(std::ostream& err, const char* message)
{
    err << "Error: ";
    const char* c = message ? message : "";
    while (isBlank(*c))
        ++c;
    if (*c == '\0')
        err << "unknown error";
    while (*c != '\0') {
        const char* runEnd = c;
        bool hasBreak = false;
        while (isBlank(*runEnd)) {
            hasBreak = hasBreak || isLineBreak(*runEnd);
            ++runEnd;
        }
        if (runEnd != c) {
            // A run of blanks at the end is dropped; one with a line break becomes one blank.
            if (*runEnd != '\0') {
                if (hasBreak)
                    err << ' ';
                else
                    err.write(c, runEnd - c);
            }
            c = runEnd;
            continue;
        }
        err << *c;
        ++c;
    }
    err << std::endl;
}

} // namespace bt
