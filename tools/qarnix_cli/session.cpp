/*
 * Wraps one engine session: the constructor opens the engine and loads or creates a setup, the
 * destructor closes it, and Save writes the setup out. The engine reads and writes setups only by
 * path, so a setup passing through stdin or stdout goes through a private temporary file and is
 * copied in or out in chunks. The file also holds helpers the commands share: JSON quoting, the
 * confirmation line, the engine's last error with its VISA prefix removed, strict number and
 * switch parsing, and printf-style formatting into a std::string.
 */
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cli.h"
#include "dravix/zef.h"

namespace qarnix_cli {
namespace {

// A private temporary file for a setup passing through stdin or stdout; removed
// when it goes out of scope.
class TempFile {
public:
    // An empty TMPDIR falls back to /tmp. mkstemp replaces the six X's with a unique name and
    // creates the file, which makes the name private to this run; only the path is kept, so the
    // descriptor is closed at once.
    TempFile() {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/qarnix-cli-XXXXXX";
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) throw Failure{"cannot create a temporary file in " + path_.substr(0, path_.rfind('/'))};
        ::close(fd);
    }
    // The file is removed when the object leaves scope, on both success and exception paths.
    ~TempFile() { ::unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Copies in 64 KiB chunks. It returns false on a short write, a read error or a failed flush, so a
// partial copy is never reported as success.
bool Copy(FILE* from, FILE* to) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        if (std::fwrite(buffer, 1, n, to) != n) return false;
    return !std::ferror(from) && std::fflush(to) == 0;
}

// Returns the engine's last error as " (text)", ready to append, or an empty string when there is
// none.
std::string Reason() {
    const std::string why = ZefGetLastError();
    return why.empty() ? "" : " (" + why + ")";
}

}  // namespace

// ZefOpen comes first because loading needs an open engine.
Session::Session(const std::string& path) {
    ZefOpen();
    bool loaded = false;
    std::string reason;
    try {
        if (path == "-") {
            TempFile temp;
            FILE* out = std::fopen(temp.Path().c_str(), "wb");
            const bool copied = out && Copy(stdin, out);
            if (out) std::fclose(out);
            // A failed copy from stdin counts as a failed load; the temporary file is removed at
            // the end of this block, after the engine has read it.
            loaded = copied && ZefLoadFile(temp.Path().c_str());
        } else {
            loaded = ZefLoadFile(path.c_str());
        }
        // The reason is read right after the load, before ZefClose can change the last error.
        reason = Reason();
    } catch (...) {
        ZefClose();
        throw;
    }
    if (!loaded) {
        ZefClose();
        throw Failure{(path == "-" ? std::string("stdin") : path) + ": cannot read this setup file" +
                      (reason.empty() ? " (missing, unreadable or not a valid setup)" : reason)};
    }
}

Session::Session() {
    ZefOpen();
    ZefNewFile();
}

Session::~Session() { ZefClose(); }

void Session::Save(const std::string& path) {
    if (path != "-") {
        if (!ZefSaveFile(path.c_str())) throw Failure{path + ": cannot write the setup file" + Reason()};
        return;
    }
    // For "-" the engine saves to a temporary file, which is then copied to stdout.
    TempFile temp;
    if (!ZefSaveFile(temp.Path().c_str())) throw Failure{"cannot write the setup" + Reason()};
    FILE* in = std::fopen(temp.Path().c_str(), "rb");
    const bool copied = in && Copy(in, stdout);
    if (in) std::fclose(in);
    if (!copied) throw Failure{"cannot write the setup to stdout"};
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += Format("\\u%04x", c);
            continue;
        }
        out += c;
    }
    return out + "\"";
}

void Confirm(const Args& args, const std::string& line) {
    if (args.Has("--quiet")) return;
    // When the setup itself goes to stdout, through --save=- or a "-" word, the confirmation goes
    // to stderr so the setup stays unmixed.
    bool setupOnStdout = args.Option("--save") == "-" && args.Has("--save");
    for (const std::string& w : args.words) setupOnStdout |= w == "-";
    std::fprintf(setupOnStdout ? stderr : stdout, "%s\n", line.c_str());
}

std::string EngineCause() {
    // The session layer puts the VISA status and its generic text in front of the
    // cause it found; the cause is what a user acts on.
    std::string cause = ZefGetLastError();
    const size_t sentence = cause.find(". ");
    // Only text that starts with "VI_" and contains ". " is cut, keeping everything after the
    // first ". ": "VI_A. B" becomes "B". Any other text is returned whole.
    if (cause.rfind("VI_", 0) == 0 && sentence != std::string::npos) cause = cause.substr(sentence + 2);
    return cause;
}

std::string InstrumentHint() {
    return "hint: --simulate runs on the simulated bench; orvane-bench-server serves it over LAN "
           "(see \"Instruments\" in the README)";
}

double ParseDouble(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // Rejects empty text, trailing characters ("10k"), overflow ("1e400") and infinities or NaN.
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw UsageError{"\"" + text + "\" is not a number for " + what};
    return v;
}

long ParseLong(const std::string& text, const std::string& what) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Accepts only values that fit in int32 and returns them as long; "12x" and "" are refused.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        throw UsageError{"\"" + text + "\" is not a whole number for " + what};
    return v;
}

bool ParseBool(const std::string& text, const std::string& what) {
    if (text == "1" || text == "on" || text == "true" || text == "yes") return true;
    if (text == "0" || text == "off" || text == "false" || text == "no") return false;
    throw UsageError{"\"" + text + "\" is not on/off for " + what};
}

// Measures the text with a first vsnprintf, then writes it with a second. va_copy is needed
// because the first pass uses up the original list.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size+1 room lets vsnprintf write its terminating null into the string's own terminator
    // slot. A negative length (an encoding error) leaves the string empty.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

}  // namespace qarnix_cli
