// Writing a .zef file, and saving and loading one through the engine.
#include "setup_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <climits>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

#include "engine.h"

namespace orvane {
namespace {

// Writes the connection's kind on its own line and then the fields the object writes itself;
// ReadConnection in the reader reads the kind first to pick which object parses the fields that
// follow.
void WriteConnection(std::ostream& out, const IOConfig* config, int32_t fallbackPrimary) {
    // A setup always carries both connections; one never set is written as the default.
    const IOConfigGPIB fallback(0, fallbackPrimary, 0);
    // A null connection or one of any other kind is replaced by a default GPIB connection at
    // `fallbackPrimary`, because the reader refuses every kind but these two.
    const IOConfig& c = config && (config->Kind() == IOConfig::kGpib || config->Kind() == IOConfig::kLan)
                            ? *config
                            : fallback;
    out << c.Kind() << '\n';
    c.WriteTo(out);
}

// Reads errno when it is called, so it must come straight after the failing call, before anything
// else can change errno.
std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// The file a path finally names, following symbolic links (also one whose target
// does not exist yet), so that a save through a link writes the link's target.
bool ResolveLinks(std::string path, std::string& resolved, std::string& error) {
    // The hop limit stops a loop of links from spinning forever; past it the save fails with an
    // error.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A path that cannot be lstat'ed (for example a link target that does not exist yet) or is
        // not a link ends the chain and is the file to write.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = path;
            return true;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        // readlink does not add a terminator, and a result filling the whole buffer may have been
        // cut short, so both that and a failure are errors.
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
            error = ErrnoText("cannot read the link " + path);
            return false;
        }
        target.resize(static_cast<size_t>(n));
        // A relative target is taken from the link's directory: the link "/a/b/cfg" pointing to
        // "x.zef" becomes "/a/b/x.zef"; a link named without any slash gets the target unchanged.
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    error = "too many symbolic links in " + path;
    return false;
}

// Blocks SIGXFSZ on this thread while a file is written: past the file-size
// limit write() then fails with EFBIG instead of the signal ending the process
// with the temporary file left behind. A signal raised meanwhile is consumed.
class FileSizeSignalGuard {
public:
    FileSizeSignalGuard() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGXFSZ);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &set_, &previous_) == 0;
    }
    ~FileSizeSignalGuard() {
        if (!blocked_) return;
        const struct timespec none {};
        // The zero timeout only takes signals already pending, so a SIGXFSZ raised during the
        // write is consumed here rather than delivered once the old mask comes back.
        while (::sigtimedwait(&set_, nullptr, &none) == SIGXFSZ) {
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t set_{}, previous_{};
    bool blocked_ = false;
};

// The process's file-creation mask, read without changing it (umask() can only
// be read by setting it, which would race with other threads creating files).
mode_t ProcessUmask() {
    // The status line looks like "Umask:" followed by octal digits; stoul skips the whitespace
    // between them and parses base 8.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
                break;
            }
        }
    }
    // Used when the line is missing or unparsable.
    return 022;
}

}  // namespace

// The values carry no keys, so this order must match SetupFile::Read exactly; adding or moving a
// value needs the same change there.
void SetupFile::Write(const EngineSetup& setup, std::ostream& out) {
    const SignalManager& m = setup.model;
    out << kMagic << '\n' << kVersion << '\n';
    out << m.ToneCount() << '\n' << m.SetCount() << '\n' << m.ToneSpacing() << '\n' << m.HideCarrier() << '\n'
        << m.PhaseDistribution() << '\n' << m.PhaseValue() << '\n' << m.PhaseSeed() << '\n'
        << m.SignalRepetitions() << '\n' << m.SwitchBlocks() << '\n' << m.MarkerLength() << '\n'
        << m.MarkerStart() << '\n' << m.Frequency() << '\n' << m.Power() << '\n' << m.SampleRate() << '\n'
        << m.FftSize() << '\n' << m.BinStep() << '\n' << m.WaveformName() << '\n' << m.Flatten() << '\n';
    for (size_t s = 0; s < m.SetCount(); ++s) {
        const Signal* set = m.PhaseSet(s);
        for (size_t i = 0; set && i < set->Size(); ++i) {
            const SignalTone& t = set->At(i);
            out << t.Index() << ' ' << t.GetPower() << ' ' << t.GetPhase() << ' ' << (t.Enabled() ? 1u : 0u) << ' '
                << t.NominalPower() << '\n';
        }
    }
    // For each product the reader takes one record per phase set and keys the product by the last
    // record's index.
    out << m.ScaleFactor() << '\n' << m.Bands().size() << '\n';
    for (const Band& band : m.Bands()) {
        out << band.Start() << ' ' << band.Stop() << ' ' << band.Level() << '\n';
        out << band.Products().size() << '\n';
        for (const auto& [index, tones] : band.Products())
            for (const CancelingTone& c : tones)
                out << c.Index() << ' ' << c.AdjustmentPower() << ' ' << c.AdjustmentPhase() << ' '
                    << c.MeasuredLevel() << ' ' << c.RequiredLevel() << ' ' << c.BasePower() << ' '
                    << c.BasePhase() << '\n';
    }
    const AnalyzerSettings& a = m.Analyzer();
    out << a.automatic << '\n' << a.span << '\n' << a.rbw << '\n' << a.vbw << '\n' << a.attenuation << '\n'
        << a.averages << '\n' << a.detector << '\n' << a.trigger << '\n';
    WriteConnection(out, setup.generator.get(), 19);
    WriteConnection(out, setup.analyzer.get(), 18);
    out << setup.offsetFrequency << '\n' << m.OffsetPower() << '\n';
}

bool SetupFile::Load(Engine& engine, const std::string& path, std::string* error) {
    std::string why;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = ErrnoText("cannot open " + path);
    } else {
        // The classic locale makes number parsing independent of the process's global locale.
        in.imbue(std::locale::classic());
        SetupFileData data;
        if (Read(in, data, why)) {
            // The engine is touched only after the whole file was read without error, and
            // engine.Load can still refuse the state.
            if (engine.Load(std::move(data.state), std::move(data.generator), std::move(data.analyzer),
                            data.offsetFrequency, why))
                return true;
            // Reached only when engine.Load refused; a read or open failure already left its text
            // in `why`.
            why = "the setup cannot be used: " + why;
        }
    }
    if (error) *error = why;
    return false;
}

bool SetupFile::Save(const Engine& engine, const std::string& path, std::string* error) {
    std::string why;
    const auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::ostringstream text;
    // Written with the classic locale so decimal points match what the reader expects; the whole
    // text is built before any file is touched.
    text.imbue(std::locale::classic());
    Write(engine.CopySetup(), text);
    const std::string bytes = text.str();

    std::string target;
    if (!ResolveLinks(path, target, why)) return fail(why);
    // An existing file keeps its permissions; a new one gets those open() would
    // give it (0666 less the umask).
    mode_t mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else
        mode = 0666 & ~ProcessUmask();

    // Covers everything until the function returns, including close and rename.
    FileSizeSignalGuard guard;
    std::string temp = target + ".XXXXXX";
    // mkstemp replaces the X's and creates the file in the target's own directory, so the rename
    // stays within one file system.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(ErrnoText("cannot create a file beside " + target));
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is retried; a zero-byte write counts as failure so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = ErrnoText("cannot write " + target);
            break;
        }
        written += static_cast<size_t>(n);
    }
    bool whole = written == bytes.size();
    // mkstemp creates the file with owner-only access, so the wanted mode is set before the file
    // takes the target's name.
    if (whole && ::fchmod(fd, mode) != 0) whole = false, why = ErrnoText("cannot set the permissions of " + target);
    // Flushing before the rename keeps the target name from pointing at contents that are not yet
    // on disk.
    if (whole && ::fsync(fd) != 0) whole = false, why = ErrnoText("cannot write " + target);
    // A close error is reported only if nothing failed before, so `why` keeps the first failure.
    if (::close(fd) != 0 && whole) whole = false, why = ErrnoText("cannot write " + target);
    // Renaming over the target replaces it in one step; on any failure the temporary is removed
    // and the old file stays.
    if (!whole || std::rename(temp.c_str(), target.c_str()) != 0) {
        if (whole) why = ErrnoText("cannot replace " + target);
        ::unlink(temp.c_str());
        return fail(why);
    }
    return true;
}

}  // namespace orvane
