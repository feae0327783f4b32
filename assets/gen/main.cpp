// assetgen: writes every picture, particle definition and sound that the game loads into
// one folder, under exactly the names the game uses.
//
//   assetgen --manifest manifest.txt --extra extra.txt --out DIR
//            [--source DIR] [--espeak PATH] [--oggenc PATH] [--jobs N] [--stamp FILE]
//   assetgen --icons DIR --icon-name NAME
//
// The second form writes only the application icon, in the hicolor sizes and as SVG,
// for the installed game's menu entry.
//
// Every name in the manifest must have a row in one of the tables (pictures, particles,
// sounds), and every row must be listed, or nothing is written. A studio's own file wins
// over a placeholder: a file of the same name in the --source folder is copied instead,
// and a file in the output folder that this program did not write is left alone.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Icon.h"
#include "Particles.h"
#include "Pictures.h"
#include "Sounds.h"

// Checks the asset lists against the picture, particle and sound tables, then builds the matched
// files on a pool of threads. Control runs through main in a fixed order: parse options, join
// names to rows as Job values, choose an Action for each, run the workers, verify the results, and
// write the record last. Work is built in a temporary folder inside the output folder and renamed
// into place, so a half-built file does not appear under its final name. The record of sizes and
// times from one run decides in the next which existing files may be overwritten.
extern char** environ;

namespace fs = std::filesystem;
using namespace gen;

namespace {

// Lives in the output folder and is read before the actions are chosen, so deleting it makes each
// file already there look foreign and be kept.
constexpr const char* kRecordName = ".assetgen-record";
// Sits inside the output folder so that the final rename stays on one filesystem; a rename across
// filesystems would fail.
constexpr const char* kTempName = ".assetgen-tmp";
// A young, bright voice for the spoken lines.
constexpr const char* kVoice = "en-us+Annie";
// espeak-ng takes pitch on a scale of 0 to 99 and speed in words per minute, both as text
// arguments.
constexpr const char* kVoicePitch = "62";
constexpr const char* kVoiceSpeed = "150";

struct Options {
    fs::path manifest, extra, out, source, stamp, icons;
    std::string iconName;
    std::string espeak = "espeak-ng", oggenc = "oggenc";
    // Zero means no count was given, and main then picks one from the hardware.
    unsigned jobs = 0;
};

// Exits with status 2, while failures during the work return 1 from main, so a calling build can
// tell a bad call from a failed run. Because it never returns, callers need no error path after
// it.
[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "assetgen: %s\nusage: assetgen --manifest FILE --extra FILE --out DIR [--source DIR] "
                 "[--espeak PATH] [--oggenc PATH] [--jobs N] [--stamp FILE]\n"
                 "       assetgen --icons DIR --icon-name NAME\n",
                 why.c_str());
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the current option and advances i, so the loop does not read
        // that value as an option itself. With "--jobs 4" at positions 1 and 2, i becomes 2 here
        // and the loop goes on at 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage("missing value after " + a);
            return argv[++i];
        };
        if (a == "--manifest")
            o.manifest = value();
        else if (a == "--extra")
            o.extra = value();
        else if (a == "--out")
            o.out = value();
        else if (a == "--source")
            o.source = value();
        else if (a == "--espeak")
            o.espeak = value();
        else if (a == "--oggenc")
            o.oggenc = value();
        else if (a == "--stamp")
            o.stamp = value();
        else if (a == "--icons")
            o.icons = value();
        else if (a == "--icon-name")
            o.iconName = value();
        else if (a == "--jobs")
            o.jobs = static_cast<unsigned>(std::stoul(value()));
        else
            usage("unknown option " + a);
    }
    // Icon mode returns before the check for the three required paths, since it uses none of them.
    // The name may hold no '/' because it has to be a plain file name.
    if (!o.icons.empty()) {
        if (o.iconName.empty() || o.iconName.find('/') != std::string::npos)
            usage("--icons needs --icon-name NAME (a file name without '/')");
        return o;
    }
    if (o.manifest.empty() || o.extra.empty() || o.out.empty()) usage("--manifest, --extra and --out are required");
    return o;
}

// Returns one name per line in file order. Names are kept whole, including blanks inside or around
// them, and duplicates stay in for main to report. An unreadable file ends the program through
// usage.
std::vector<std::string> readList(const fs::path& p) {
    std::ifstream f(p);
    if (!f) usage("cannot read " + p.string());
    std::vector<std::string> names;
    std::string line;
    while (std::getline(f, line)) {
        // getline removes only the '\n', so a list with Windows line ends would otherwise yield
        // names that match no table row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

// Finds a program the way a shell would, so a missing tool is reported before any work.
bool findProgram(const std::string& name) {
    // A name with a slash is a path and is tested directly, without a PATH search; posix_spawnp in
    // run treats it the same way.
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // Using <= lets an empty last entry be tried too; an empty entry leaves the bare name, meaning
    // the current folder. For "/usr/bin:/bin" the entries are 0 to 8 and 9 to 13, then start
    // becomes 14, past the size of 13, and the loop ends.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs a program with arguments (no shell, so names with blanks need no quoting).
bool run(const std::vector<std::string>& args, std::string& error) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must stay unchanged until the spawn
    // returns. The cast is needed only because the interface wants char*.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        error = "cannot start " + args[0];
        return false;
    }
    int status = 0;
    // Only a normal exit with status 0 is success; a child killed by a signal has no exit status
    // and counts as failed. Waiting here blocks just the calling worker and also reaps the child.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = args[0] + " failed";
        return false;
    }
    return true;
}

enum class Kind { Picture, Particle, Sound };
enum class Action { Generate, CopyFromSource, KeepExisting };

// One file to produce. Of the three row pointers only the one matching kind is set, and it refers
// to the table's row without copying it, so the rows must outlive the jobs. main fills the members
// by position, so their order matters.
struct Job {
    std::string name;
    Kind kind;
    const PictureRow* picture = nullptr;
    const Emitter* emitter = nullptr;
    const SoundRow* sound = nullptr;
    Action action = Action::Generate;
    // A relative weight used only for sorting the jobs, not a time in seconds.
    double cost = 0;
};

// What the record remembers of a file this program wrote: size and modification time.
struct Stamp {
    std::uintmax_t size = 0;
    // Raw ticks of the filesystem clock, meaningful only for an equality test against another
    // stamp.
    long long mtime = 0;
    bool operator==(const Stamp&) const = default;
};

// Uses the error_code forms, so a file that cannot be read gives a stamp of error values instead
// of an exception.
Stamp stampOf(const fs::path& p) {
    std::error_code ec;
    Stamp s;
    s.size = fs::file_size(p, ec);
    s.mtime = static_cast<long long>(fs::last_write_time(p, ec).time_since_epoch().count());
    return s;
}

// Parses lines of size, blank, time, tab, name. The name comes last, after the tab, so it may
// contain blanks: "2048 17", a tab and "big star.png" give size 2048 and time 17 for "big
// star.png". Malformed lines are skipped, and a missing record gives an empty map, as on a first
// run.
std::map<std::string, Stamp> readRecord(const fs::path& p) {
    std::map<std::string, Stamp> r;
    std::ifstream f(p);
    std::string line;
    while (std::getline(f, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        Stamp s;
        if (std::sscanf(line.c_str(), "%ju %lld", &s.size, &s.mtime) == 2) r[line.substr(tab + 1)] = s;
    }
    return r;
}

// Derives the Ogg stream serial from the name, because oggenc picks a random one if none is given
// and the output would then differ between runs. The mask keeps it within 0 to 2147483647.
std::uint32_t serialFor(const std::string& name) {
    return static_cast<std::uint32_t>(std::hash<std::string>{}(name)&0x7fffffff);
}

bool encodeOgg(const Options& o, const fs::path& wav, const fs::path& ogg, const std::string& name,
               std::string& error) {
    return run({o.oggenc, "-Q", "-q", "3", "-s", std::to_string(serialFor(name)), "-o", ogg.string(), wav.string()},
               error);
}

// Called from several workers at once. Names are unique among the jobs, so each call has its own
// target. On failure, leftovers stay in temp, which main removes after the threads have joined.
bool generate(const Job& job, const Options& o, const fs::path& temp, std::string& error) {
    const fs::path target = temp / job.name;
    switch (job.kind) {
        case Kind::Picture:
            if (!writePicture(*job.picture, target.string(), error)) return false;
            break;
        case Kind::Particle: {
            std::ofstream f(target, std::ios::binary);
            f << plistText(*job.emitter);
            if (!f) {
                error = "cannot write " + target.string();
                return false;
            }
            break;
        }
        case Kind::Sound: {
            const fs::path wav = temp / (job.name + ".wav");
            // A row with a synth function makes its own samples; a row without one is a spoken
            // line, whose text is derived from the file name. Both paths leave a WAV file for the
            // same encoder step.
            if (job.sound->synth) {
                if (!writeWav(wav.string(), job.sound->synth())) {
                    error = "cannot write " + wav.string();
                    return false;
                }
            } else if (!run({o.espeak, "-v", kVoice, "-p", kVoicePitch, "-s", kVoiceSpeed, "-w", wav.string(),
                             spokenText(job.name)},
                            error)) {
                return false;
            }
            const bool ok = encodeOgg(o, wav, target, job.name, error);
            // Removed whether or not the encoding worked, so the result is held in ok first.
            fs::remove(wav);
            if (!ok) return false;
            break;
        }
    }
    std::error_code ec;
    // Replaces an existing file of that name in one step, so a reader sees either the old or the
    // complete new file.
    fs::rename(target, o.out / job.name, ec);
    if (ec) {
        error = "cannot move into place: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    const Options o = parse(argc, argv);
    if (!o.icons.empty()) {
        std::string error;
        if (!writeAppIcons(o.icons.string(), o.iconName, error)) {
            std::fprintf(stderr, "assetgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    const std::vector<std::string> manifest = readList(o.manifest);
    const std::vector<std::string> extra = readList(o.extra);

    // Index the three tables.
    std::map<std::string, Job> rows;
    // Collected rather than reported one at a time, so a single run shows every mismatch between
    // lists and tables.
    std::vector<std::string> problems;
    auto addRow = [&](Job j) {
        if (!rows.emplace(j.name, j).second) problems.push_back("two table rows for \"" + j.name + "\"");
    };
    // The cost grows with the pixel count: 1000 by 500 gives 5.0, level with a synthesised sound,
    // while a 100 by 100 picture gives 0.1.
    for (const PictureRow& r : pictureTable())
        addRow({std::string(r.name), Kind::Picture, &r, nullptr, nullptr, Action::Generate, r.w * r.h / 1e5});
    for (const Emitter& e : particleTable())
        addRow({std::string(e.name), Kind::Particle, nullptr, &e, nullptr, Action::Generate, 0.01});
    for (const SoundRow& s : soundTable())
        addRow({std::string(s.name), Kind::Sound, nullptr, nullptr, &s, Action::Generate, s.synth ? 5.0 : 3.0});

    // Every listed name needs a row, and every row must be listed.
    std::set<std::string> listed;
    std::vector<Job> jobs;
    for (const auto* list : {&manifest, &extra}) {
        for (const std::string& name : *list) {
            // The set spans both lists, so a name that appears once in each is also a duplicate.
            // Two jobs with one name would write the same file from two threads.
            if (!listed.insert(name).second) {
                problems.push_back("\"" + name + "\" is listed twice");
                continue;
            }
            auto it = rows.find(name);
            if (it == rows.end())
                problems.push_back("no table row makes \"" + name + "\"");
            else
                jobs.push_back(it->second);
        }
    }
    for (const auto& [name, job] : rows)
        if (!listed.count(name))
            problems.push_back("table row \"" + name + "\" is in neither manifest.txt nor extra.txt");
    if (!problems.empty()) {
        for (const std::string& p : problems) std::fprintf(stderr, "assetgen: %s\n", p.c_str());
        return 1;
    }

    std::error_code ec;
    fs::create_directories(o.out, ec);
    const fs::path temp = o.out / kTempName;
    // Clears what an interrupted earlier run may have left. Each call resets ec, so the test below
    // reflects the last one, which also fails if the output folder could not be made.
    fs::remove_all(temp, ec);
    fs::create_directories(temp, ec);
    if (ec) {
        std::fprintf(stderr, "assetgen: cannot create %s: %s\n", temp.c_str(), ec.message().c_str());
        return 1;
    }

    // Studio files win: from the source folder, or already in the output folder.
    const std::map<std::string, Stamp> record = readRecord(o.out / kRecordName);
    bool needTools = false;
    for (Job& j : jobs) {
        const fs::path existing = o.out / j.name;
        // Tested first, so a source file replaces even a foreign file already in the output
        // folder.
        if (!o.source.empty() && fs::is_regular_file(o.source / j.name)) {
            j.action = Action::CopyFromSource;
        } else if (fs::exists(existing)) {
            auto it = record.find(j.name);
            // A file without a record entry, or whose size or time has changed since, was not left
            // by this program and is kept. A matching stamp leaves the action at Generate, and the
            // file is made anew.
            if (it == record.end() || !(it->second == stampOf(existing))) j.action = Action::KeepExisting;
        }
        if (j.action == Action::Generate && j.kind == Kind::Sound) needTools = true;
    }
    if (needTools) {
        bool missing = false;
        if (!findProgram(o.oggenc)) {
            std::fprintf(stderr, "assetgen: the OGG encoder '%s' was not found (Debian package vorbis-tools)\n",
                         o.oggenc.c_str());
            missing = true;
        }
        if (!findProgram(o.espeak)) {
            std::fprintf(stderr, "assetgen: the speech synthesiser '%s' was not found (Debian package espeak-ng)\n",
                         o.espeak.c_str());
            missing = true;
        }
        if (missing) return 1;
    }

    // Longest first, so the slow sounds overlap the many small pictures.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });
    // Each worker claims the next index with one atomic increment, so no job is taken twice and
    // faster threads take more. The job list is not changed while they run; only failures is
    // shared for writing, under the lock.
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::vector<std::string> failures;
    auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const Job& j = jobs[i];
            std::string error;
            bool ok = true;
            if (j.action == Action::CopyFromSource) {
                std::error_code cec;
                fs::copy_file(o.source / j.name, o.out / j.name, fs::copy_options::overwrite_existing, cec);
                ok = !cec;
                if (!ok) error = cec.message();
            } else if (j.action == Action::Generate) {
                ok = generate(j, o, temp, error);
            }
            // A failure is noted and the worker goes on, so one run reports all failing files.
            if (!ok) {
                std::lock_guard<std::mutex> g(lock);
                failures.push_back("\"" + j.name + "\": " + error);
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the lower bound of 2 covers
    // that too.
    const unsigned threads = o.jobs ? o.jobs : std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    fs::remove_all(temp, ec);

    // Covers kept files as well, so an empty file in the output folder fails the run even though
    // it was not made here.
    for (const Job& j : jobs) {
        const fs::path p = o.out / j.name;
        if (!fs::is_regular_file(p) || fs::file_size(p) == 0) failures.push_back("\"" + j.name + "\" was not written");
    }
    if (!failures.empty()) {
        for (const std::string& f : failures) std::fprintf(stderr, "assetgen: %s\n", f.c_str());
        return 1;
    }

    // Remember what was written here, so a later run can tell studio files apart.
    int generated = 0, copied = 0, kept = 0;
    {
        std::ofstream r(o.out / kRecordName);
        for (const Job& j : jobs) {
            if (j.action == Action::KeepExisting) {
                ++kept;
                std::printf("assetgen: keeping replaced file \"%s\"\n", j.name.c_str());
                continue;
            }
            (j.action == Action::Generate ? generated : copied) += 1;
            // Taken after the file is in its final place, since the next run compares against
            // that. Copied files are recorded too, so once a file leaves the source folder its
            // unchanged copy gives way to a generated one. Kept files are not recorded and so stay
            // foreign.
            const Stamp s = stampOf(o.out / j.name);
            r << s.size << ' ' << s.mtime << '\t' << j.name << '\n';
        }
    }
    // Reached only when no job failed, so a build that depends on the stamp file does not take a
    // failed run for a finished one.
    if (!o.stamp.empty()) std::ofstream(o.stamp) << "assets: " << jobs.size() << " files\n";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("assetgen: %zu files in %s (%d generated, %d copied from %s, %d kept) in %.1f s\n", jobs.size(),
                o.out.c_str(), generated, copied, o.source.empty() ? "-" : o.source.c_str(), kept, seconds);
    return 0;
}
