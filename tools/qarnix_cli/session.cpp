#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {

Session::Session(const std::string& path) {
    ZefOpen();
    if (!ZefLoadFile(path.c_str())) {
        ZefClose();
        throw Failure{path + ": cannot read this setup file (missing, unreadable or not a valid setup)"};
    }
}

Session::Session() {
    ZefOpen();
    ZefNewFile();
}

Session::~Session() { ZefClose(); }

void Session::Save(const std::string& path) {
    if (!ZefSaveFile(path.c_str())) throw Failure{path + ": cannot write the setup file"};
}

double ParseDouble(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw UsageError{"\"" + text + "\" is not a number for " + what};
    return v;
}

long ParseLong(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw UsageError{"\"" + text + "\" is not a whole number for " + what};
    return v;
}

bool ParseBool(const std::string& text, const std::string& what) {
    if (text == "1" || text == "on" || text == "true" || text == "yes") return true;
    if (text == "0" || text == "off" || text == "false" || text == "no") return false;
    throw UsageError{"\"" + text + "\" is not on/off for " + what};
}

std::string Format(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

}  // namespace qarnix_cli
