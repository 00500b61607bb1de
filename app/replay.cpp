/*
 * Writes a run to a text file while it is played, and later drives the engine from such a file
 * while checking that the state comes out the same. When recording, two hooks set by
 * StartRecording turn queued input and finished frames into lines, and SetClock, Pause and Resize
 * add their own; put writes them all. For playback, Load parses the file into one shared Loaded,
 * Play feeds its events to the engine frame by frame and compares digests, and Cleanup deletes the
 * folder that Load made. Load must therefore come before Play, and Cleanup last. The recorder and
 * the loaded replay are function-local statics, so there is one of each per process.
 */
#include "app/replay.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"

namespace {
// Load compares the first line with this text as a whole, so changing it makes existing recordings
// unreadable.
constexpr const char* kHeader = "giantfall-replay 1";
// The length of a frame that has no dt record. Recording leaves such frames out and Play fills
// them in from here, so a new value would change how existing files play.
constexpr float kFrame = 1.0f / 60.0f;

// FNV-1a, 64 bits, a byte at a time: the same state gives the same number on every machine
// (floats are hashed by their bit patterns). Kept apart from the content cache's hash, which
// may change at will: a recording's digests are compared by later builds.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const unsigned char* b = (const unsigned char*)p;
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // One more byte is hashed after the text to mark where it ends; without it "ab" then "c" would
    // give the same number as "a" then "bc".
    void Str(const std::string& s) {
        Bytes(s.data(), s.size());
        Bytes("", 1);
    }
    // Hashes the value's bytes as they lie in memory, so pass plain numbers and flags. A struct
    // with padding would bring in bytes that carry no value; Vec feeds its three floats one by
    // one.
    template <class T>
    void Val(T v) {
        Bytes(&v, sizeof v);
    }
    void Vec(const Vector3& v) {
        Val(v.x);
        Val(v.y);
        Val(v.z);
    }
};

// The zero padding matters: readClock accepts only a 10-character date and an 8-character time,
// split at the space.
std::string clockText(const LocalDateTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// Nine significant digits are enough for a float to read back as exactly the same float: 0.1f is
// written as 0.100000001.
std::string numText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// ---- recording ----------------------------------------------------------------------
struct Recorder {
    // Doubles as the "recording" flag: put, recordFrameEnd and StopRecording do nothing while it
    // is null.
    FILE* out = nullptr;
    // Frames between digests; at 0 or below only the closing digest of StopRecording is written.
    long every = 0;
    long lastFlush = 0;
};
Recorder& rec() {
    static Recorder r;
    return r;
}

// Events queued now are the input of the next frame.
long nextFrame() { return (long)Time::frameCount + 1; }

// Silent when no recording is open, so SetClock, Pause and Resize can call it in any run.
void put(const std::string& line) {
    if (!rec().out) return;
    std::fputs(line.c_str(), rec().out);
    std::fputc('\n', rec().out);
}

// Called for input as it is queued. With the frame count at 41 a press becomes "down 42 ...", and
// Play queues it again just before it runs frame 42.
void recordEvent(const Input::QueuedEvent& e) {
    const std::string f = std::to_string(nextFrame());
    switch (e.kind) {
        case Input::QueuedEvent::Down:
            put("down " + f + " " + std::to_string(e.button) + " " + numText(e.x) + " " + numText(e.y));
            break;
        case Input::QueuedEvent::Move:
            put("move " + f + " " + numText(e.x) + " " + numText(e.y));
            break;
        case Input::QueuedEvent::Up:
            put("up " + f + " " + std::to_string(e.button));
            break;
        case Input::QueuedEvent::Key:
            put("key " + f + " " + Input::KeyName(e.key) + " " + (e.keyDown ? "1" : "0"));
            break;
    }
}

void recordFrameEnd() {
    Recorder& r = rec();
    if (!r.out) return;
    const long f = (long)Time::frameCount;
    // The comparison is exact on purpose: a frame even slightly off 1/60 s must be written, since
    // playback would otherwise step it by kFrame and drift from the recording.
    if (Time::unscaledDeltaTime != kFrame) put("dt " + std::to_string(f) + " " + numText(Time::unscaledDeltaTime));
    if (r.every > 0 && f % r.every == 0) put(TakeDigest().Line());
    // Flushed every second of play, so that a run that crashes leaves all but its last moments.
    if (f - r.lastFlush >= 60) {
        r.lastFlush = f;
        std::fflush(r.out);
    }
}

// ---- playback -------------------------------------------------------------------------
struct Event {
    long frame = 0;
    enum Kind { Down, Move, Up, Key, Clock, Pause, Size } kind = Move;
    // Which fields count depends on the kind: button for Down and Up, x and y for Down and Move, w
    // and h for Size, key for Key, on for Key and Pause, at for Clock.
    int button = 0, w = 0, h = 0;
    float x = 0, y = 0;
    KeyCode key = KeyCode::None;
    bool on = false;
    LocalDateTime at;
};

struct Loaded {
    std::string file;
    std::vector<PlayerPrefs::Entry> prefs;
    // In file order, which is also frame order because readLine refuses a frame number that goes
    // back. Play relies on this to walk the list with a single index.
    std::vector<Event> events;
    std::map<long, RunDigest> digests;   // the recording's own
    std::map<long, RunDigest> expected;  // --expect
    // Only the frames whose length was recorded; Play uses kFrame for the others.
    std::map<long, float> dts;
    long end = 0;
    bool hasClock0 = false;
    LocalDateTime clock0;
    std::string saveDir;  // the throwaway folder
};
Loaded& loaded() {
    static Loaded l;
    return l;
}

// Splits at whitespace and drops empty fields, so no field of a record can hold a space. This is
// why StartRecording passes over pref keys that contain whitespace.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w) out.push_back(w);
    return out;
}

// The whole string must be a number within lo..hi: "12x" fails because parsing stops at the x.
// errno is cleared first since strtol sets it on overflow but does not reset it. On failure v may
// already have been overwritten.
bool readLong(const std::string& s, long& v, long lo, long hi) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0' && errno == 0 && v >= lo && v <= hi;
}

// strtof also accepts "inf" and "nan" without an error, so the finite check is what keeps them out
// of positions, prefs and frame lengths.
bool readFloat(const std::string& s, float& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtof(s.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(v);
}

// Takes exactly the 16 characters that hex writes. Sixteen hex digits always fit 64 bits, so there
// is no overflow to check.
bool readHash(const std::string& s, uint64_t& v) {
    if (s.size() != 16) return false;
    char* end = nullptr;
    v = std::strtoull(s.c_str(), &end, 16);
    return *end == '\0';
}

// sscanf alone would accept short fields such as "2024-1-5"; the two length checks insist on the
// padded form that clockText writes.
bool readClock(const std::string& d, const std::string& t, LocalDateTime& out) {
    return std::sscanf(d.c_str(), "%4d-%2d-%2d", &out.year, &out.month, &out.day) == 3 &&
           std::sscanf(t.c_str(), "%2d:%2d:%2d", &out.hour, &out.minute, &out.second) == 3 && d.size() == 10 &&
           t.size() == 8 && DeviceClock::Valid(out);
}

// Does not look at the first word; both callers have already checked that it is "digest".
bool readDigest(const std::vector<std::string>& w, RunDigest& d) {
    return w.size() == 4 && readLong(w[1], d.frame, 0, LONG_MAX) && readHash(w[2], d.progress) &&
           readHash(w[3], d.scene);
}

// 5,184,000 frames at 60 a second. It bounds the frame numbers that go through frameAt, and the
// digest interval.
constexpr long kMaxFrame = 60L * 60 * 60 * 24;  // a day of play

// One line of a replay file into `l` (and the options); an empty result when it reads,
// else why not.
std::string readLine(const std::string& line, Loaded& l, AppOptions& o, long& lastFrame) {
    std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') return "";
    const std::string& k = w[0];
    // Reads a frame number and moves lastFrame up to it. Equal numbers are fine, since a frame can
    // have several events: after 42, another 42 or a 43 is taken and 41 is refused. Digest records
    // bypass this, so they neither obey nor move lastFrame.
    auto frameAt = [&](size_t i, long& f) -> std::string {
        if (w.size() <= i || !readLong(w[i], f, 0, kMaxFrame)) return "no frame number";
        if (f < lastFrame) return "frame " + w[i] + " comes after frame " + std::to_string(lastFrame);
        lastFrame = f;
        return "";
    };
    if (k == "option") {
        if (w.size() < 3) return "an option without a value";
        const std::string& n = w[1];
        long v;
        if (n == "seed") {
            char* end = nullptr;
            errno = 0;
            o.seed = std::strtoull(w[2].c_str(), &end, 10);
            if (w.size() != 3 || *end || errno) return "the seed is not a whole number";
        } else if (n == "size") {
            long h;
            if (w.size() != 4 || !readLong(w[2], v, 16, 8192) || !readLong(w[3], h, 16, 8192)) return "a bad size";
            o.width = (int)v;
            o.height = (int)h;
        } else if (n == "scene") {
            o.scene = w[2];
        } else if (n == "ads") {
            if (w[2] != "none" && w[2] != "simulated") return "ads are none or simulated";
            o.ads = w[2];
        } else if (n == "cohort") {
            o.cohort = w[2];
        } else if (n == "language") {
            o.language = w[2];
        } else if (n == "digest-every") {
            if (!readLong(w[2], v, 0, kMaxFrame)) return "a bad digest interval";
            // An interval already in the options wins over the one in the file.
            if (o.digestEvery == 0) o.digestEvery = v;
        } else if (n != "headless") {
            // "headless" is accepted without effect, because Load sets that option itself.
            return "unknown option " + n;
        }
        return "";
    }
    if (k == "pref") {
        PlayerPrefs::Entry e;
        if (w.size() != 4 || (w[1] != "int" && w[1] != "float")) return "a pref is int|float KEY VALUE";
        e.key = w[2];
        long v;
        if (w[1] == "int") {
            // The 32-bit limits make the cast to int below lossless.
            if (!readLong(w[3], v, INT32_MIN, INT32_MAX)) return "not an integer";
            e.hasInt = true;
            e.i = (int)v;
        } else {
            if (!readFloat(w[3], e.f)) return "not a number";
            e.hasFloat = true;
        }
        l.prefs.push_back(e);
        return "";
    }
    if (k == "digest") {
        RunDigest d;
        if (!readDigest(w, d)) return "a digest is FRAME and two 16-digit hashes";
        l.digests[d.frame] = d;
        return "";
    }
    if (k == "end") {
        long f;
        if (std::string why = frameAt(1, f); !why.empty()) return why;
        if (w.size() != 2) return "end has one frame number";
        l.end = f;
        return "";
    }
    if (k == "dt") {
        long f;
        float dt;
        if (std::string why = frameAt(1, f); !why.empty()) return why;
        if (w.size() != 3 || !readFloat(w[2], dt) || dt < 0 || dt > 10) return "a bad frame length";
        l.dts[f] = dt;
        return "";
    }
    // Checked before the frame number, so that an unknown record is reported as such. The chain of
    // kinds below has no final else and depends on this test.
    if (k != "down" && k != "move" && k != "up" && k != "key" && k != "clock" && k != "pause" && k != "size")
        return "unknown record " + k;
    Event e;
    if (std::string why = frameAt(1, e.frame); !why.empty()) return why;
    long v;
    if (k == "down") {
        e.kind = Event::Down;
        // The word count is tested first in each of these conditions; the short circuit keeps the
        // later indexes in range.
        if (w.size() != 5 || !readLong(w[2], v, 0, 1) || !readFloat(w[3], e.x) || !readFloat(w[4], e.y))
            return "down is FRAME BUTTON X Y";
        e.button = (int)v;
    } else if (k == "move") {
        e.kind = Event::Move;
        if (w.size() != 4 || !readFloat(w[2], e.x) || !readFloat(w[3], e.y)) return "move is FRAME X Y";
    } else if (k == "up") {
        e.kind = Event::Up;
        if (w.size() != 3 || !readLong(w[2], v, 0, 1)) return "up is FRAME BUTTON";
        e.button = (int)v;
    } else if (k == "key") {
        e.kind = Event::Key;
        if (w.size() != 4 || (w[3] != "0" && w[3] != "1")) return "key is FRAME NAME 0|1";
        e.key = Input::KeyFromName(w[2]);
        if (e.key == KeyCode::None) return "unknown key " + w[2];
        e.on = w[3] == "1";
    } else if (k == "clock") {
        e.kind = Event::Clock;
        if (w.size() != 4 || !readClock(w[2], w[3], e.at)) return "clock is FRAME YYYY-MM-DD HH:MM:SS";
        if (e.frame == 0) {  // set before the first scene opened
            // Kept out of the event list because Play's loop applies events only after the scene
            // has been loaded, too late for code that reads the clock as the scene opens. A second
            // clock at frame 0 replaces the first.
            l.hasClock0 = true;
            l.clock0 = e.at;
            return "";
        }
    } else if (k == "pause") {
        e.kind = Event::Pause;
        if (w.size() != 3 || (w[2] != "0" && w[2] != "1")) return "pause is FRAME 0|1";
        e.on = w[2] == "1";
    } else if (k == "size") {
        e.kind = Event::Size;
        long h;
        if (w.size() != 4 || !readLong(w[2], v, 16, 8192) || !readLong(w[3], h, 16, 8192)) return "size is FRAME W H";
        e.w = (int)v;
        e.h = (int)h;
    }
    l.events.push_back(e);
    return "";
}

// Has the same effects on the engine as the recorded calls, but goes around SetClock, Pause and
// Resize, so nothing here is written to a recording.
void apply(const Event& e) {
    switch (e.kind) {
        case Event::Down:
            Input::QueuePointerDown(e.button, e.x, e.y);
            break;
        case Event::Move:
            Input::QueuePointerMove(e.x, e.y);
            break;
        case Event::Up:
            Input::QueuePointerUp(e.button);
            break;
        case Event::Key:
            Input::QueueKey(e.key, e.on);
            break;
        case Event::Clock:
            DeviceClock::Set(e.at);
            break;
        case Event::Pause:
            Engine::Pause(e.on);
            break;
        case Event::Size:
            Screen::width = e.w;
            Screen::height = e.h;
            break;
    }
}

// Padded to 16 digits because readHash refuses other lengths: 255 becomes 00000000000000ff.
std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}
}  // namespace

std::string RunDigest::Line() const {
    return "digest " + std::to_string(frame) + " " + hex(progress) + " " + hex(scene);
}

// Hashes saved progress and scene separately, so that a mismatch can say which of them differs.
// The order of the prefs and of the scene's objects counts: the same objects listed in another
// order give another number.
RunDigest TakeDigest() {
    RunDigest d;
    d.frame = (long)Time::frameCount;
    Hash p;
    for (const PlayerPrefs::Entry& e : PlayerPrefs::All()) {
        p.Str(e.key);
        // The two flags are hashed even when unset, so a key that holds an int cannot pass for one
        // that holds a float with the same bits.
        p.Val(e.hasInt);
        if (e.hasInt) p.Val(e.i);
        p.Val(e.hasFloat);
        if (e.hasFloat) p.Val(e.f);
    }
    d.progress = p.h;
    Hash s;
    Scene& scene = SceneManager::GetActiveScene();
    s.Str(scene.name());
    for (GameObject* go : scene.objects()) {
        s.Str(go->name);
        s.Val(go->activeSelf());
        Transform* t = go->transform();
        s.Vec(t->position());
        Quaternion q = t->rotation();
        s.Val(q.x);
        s.Val(q.y);
        s.Val(q.z);
        s.Val(q.w);
        s.Vec(t->localScale());
    }
    d.scene = s.h;
    return d;
}

namespace Replay {

bool recording() { return rec().out != nullptr; }

void Flush() {
    if (rec().out) std::fflush(rec().out);
}

bool StartRecording(const AppOptions& o, std::string& problem) {
    Recorder& r = rec();
    // Mode "w" empties a file that already exists. On failure out stays null, so later calls to
    // put write nothing.
    r.out = std::fopen(o.record.c_str(), "w");
    if (!r.out) {
        problem = "cannot write the replay " + o.record + " (" + std::strerror(errno) + ")";
        return false;
    }
    r.every = o.digestEvery;
    r.lastFlush = (long)Time::frameCount;
    put(kHeader);
    put("option seed " + std::to_string(o.seed));
    put("option size " + std::to_string(Screen::width) + " " + std::to_string(Screen::height));
    put("option scene " + o.scene);
    put("option ads " + (o.ads.empty() ? std::string("none") : o.ads));
    // An empty cohort or language gets no line, since readLine refuses an option without a value;
    // for the same reason empty ads are written as "none".
    if (!o.cohort.empty()) put("option cohort " + o.cohort);
    if (!Loc::language().empty()) put("option language " + Loc::language());
    put(std::string("option headless ") + (o.headless ? "1" : "0"));
    if (r.every > 0) put("option digest-every " + std::to_string(r.every));
    for (const PlayerPrefs::Entry& e : PlayerPrefs::All()) {
        if (e.key.find_first_of(" \t\r\n") != std::string::npos) continue;  // not a key the game writes
        if (e.hasInt) put("pref int " + e.key + " " + std::to_string(e.i));
        if (e.hasFloat) put("pref float " + e.key + " " + numText(e.f));
    }
    // From here on the clock runs on the game's own time, as it does in the replay.
    SetClock(DeviceClock::Now());
    // The hooks go in after the opening records, so no event or frame line can land among the
    // options and prefs.
    Input::SetQueueObserver(recordEvent);
    Engine::SetPresentHook(recordFrameEnd);
    std::fflush(r.out);
    return true;
}

void StopRecording() {
    Recorder& r = rec();
    if (!r.out) return;
    Input::SetQueueObserver(nullptr);
    Engine::SetPresentHook(nullptr);
    RunDigest d = TakeDigest();
    // Skipped when recordFrameEnd has already written this frame's digest. With an interval of 60,
    // a run ending at frame 120 has it and one ending at 130 gets it here.
    if (r.every <= 0 || d.frame % r.every != 0) put(d.Line());
    put("end " + std::to_string(d.frame));
    std::fclose(r.out);
    r.out = nullptr;
}

// While recording with the frame count still at 0, the record gets frame 0 and playback sets the
// clock before opening the scene; otherwise it gets the coming frame. Without a recording only the
// device clock changes.
void SetClock(const LocalDateTime& t) {
    // Set between frames: the next frame is the first to read it.
    put("clock " + std::to_string(recording() && Time::frameCount == 0 ? 0 : nextFrame()) + " " + clockText(t));
    DeviceClock::Set(t);
}

void Pause(bool paused) {
    put("pause " + std::to_string(nextFrame()) + (paused ? " 1" : " 0"));
    Engine::Pause(paused);
}

void Resize(int width, int height) {
    // An unchanged size leaves no record, so callers may report the size as often as they like.
    if (width == Screen::width && height == Screen::height) return;
    put("size " + std::to_string(nextFrame()) + " " + std::to_string(width) + " " + std::to_string(height));
    Screen::width = width;
    Screen::height = height;
}

// Fills the shared Loaded and writes the file's options into o as it goes. After a false return, o
// may therefore hold some of the file's values.
bool Load(AppOptions& o, std::string& problem) {
    Loaded& l = loaded();
    l = Loaded{};
    l.file = o.replay;
    std::ifstream in(o.replay, std::ios::binary);
    if (!in) {
        problem = "cannot read the replay " + o.replay;
        return false;
    }
    std::string line;
    long lastFrame = 0;
    for (long n = 1; std::getline(in, line); ++n) {
        // Lets a file saved with CRLF line ends read the same as one with plain newlines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        if (n == 1)
            why = line == kHeader ? "" : "not a replay (the first line is not \"" + std::string(kHeader) + "\")";
        else if (line.find('\0') != std::string::npos)
            why = "it holds a zero byte";
        else
            why = readLine(line, l, o, lastFrame);
        if (!why.empty()) {
            // The quoted part is cut to 60 characters and its control characters become '?', so
            // the message stays on one short line.
            std::string shown = line.substr(0, 60);
            for (char& c : shown)
                if ((unsigned char)c < 32) c = '?';
            problem = o.replay + " line " + std::to_string(n) + " is damaged: " + why + " (\"" + shown + "\")";
            return false;
        }
    }
    if (l.end == 0) l.end = lastFrame;  // cut short (a crash): play what there is
    if (!o.expect.empty()) {
        std::ifstream ex(o.expect);
        if (!ex) {
            problem = "cannot read the digests " + o.expect;
            return false;
        }
        while (std::getline(ex, line)) {
            std::vector<std::string> w = words(line);
            RunDigest d;
            // Other lines are passed over rather than refused, so the printed output of an earlier
            // Play, with its closing summary, can serve as the expected digests.
            if (!w.empty() && w[0] == "digest" && readDigest(w, d)) l.expected[d.frame] = d;
        }
    }
    // A throwaway save: the store in memory, the analytics in a fresh temporary folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / "giantfall-replay-XXXXXX").string();
    // mkdtemp writes the final name over the X's in its argument, so it needs a writable copy that
    // ends in a zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        problem = "cannot make a folder for the replay's save (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    l.saveDir = buf.data();
    // Set after the file has been read, so these values override both the command line and the
    // file. Clearing record keeps a replay from being asked to record itself.
    o.saveDir = l.saveDir;
    o.memoryStore = true;
    o.headless = true;
    o.console = false;
    o.autoplay = false;
    o.campaign = 0;
    o.record.clear();
    o.report.clear();
    o.level = 0;
    o.sceneGiven = true;
    o.seedGiven = true;
    return true;
}

int Play(const AppOptions& o) {
    Loaded& l = loaded();
    {
        PrefsBatch batch;
        // An entry holds an int or a float as its record said; a key saved with both comes as two
        // entries and gets both calls.
        for (const PlayerPrefs::Entry& e : l.prefs) {
            if (e.hasInt) PlayerPrefs::SetInt(e.key, e.i);
            if (e.hasFloat) PlayerPrefs::SetFloat(e.key, e.f);
        }
        batch.Commit();
    }
    // Must come before the scene loads, so that whatever reads the clock while it opens sees the
    // recorded time.
    if (l.hasClock0) DeviceClock::Set(l.clock0);
    SceneManager::LoadSceneNow(o.scene);
    size_t next = 0;
    // Counts comparisons, not frames: a frame found in both the recording's digests and the
    // expected ones adds two.
    long checked = 0;
    // The first digest that disagrees with the recording's or --expect's ends the run.
    auto compare = [&](const RunDigest& d) {
        // A frame missing from a table is no difference. Where it is present, both hashes must
        // match, and the first mismatch is printed with the half that differs.
        for (const auto* table : {&l.digests, &l.expected}) {
            auto it = table->find(d.frame);
            if (it == table->end()) continue;
            ++checked;
            const RunDigest& want = it->second;
            if (want.progress == d.progress && want.scene == d.scene) continue;
            std::string what = want.progress != d.progress && want.scene != d.scene ? "saved progress and scene"
                               : want.progress != d.progress                        ? "saved progress"
                                                                                    : "scene";
            std::cout << "replay: first difference at frame " << d.frame << " (" << what << "): expected "
                      << want.Line() << std::endl;
            return false;
        }
        return true;
    };
    for (long f = 1; f <= l.end && !Engine::quitRequested(); ++f) {
        while (next < l.events.size() && l.events[next].frame <= f) apply(l.events[next++]);
        auto dt = l.dts.find(f);
        // The events for frame f were queued just above, so this frame is the one that takes them
        // in, as when they were recorded.
        Engine::Frame(dt == l.dts.end() ? kFrame : dt->second);
        const bool every = o.digestEvery > 0 && f % o.digestEvery == 0;
        // A digest walks all prefs and objects, so it is taken only on frames that are to be
        // printed or compared. Those at the interval and the last frame are printed; the others
        // are only compared.
        if (every || f == l.end || l.digests.count(f) || l.expected.count(f)) {
            RunDigest d = TakeDigest();
            if (every || f == l.end) std::cout << d.Line() << std::endl;
            if (!compare(d)) return 1;
        }
    }
    std::cout << "replay: " << l.end << " frames, scene " << SceneManager::GetActiveScene().name() << ", " << checked
              << " digests checked, all agree" << std::endl;
    return 0;
}

void Cleanup() {
    Loaded& l = loaded();
    // Nothing to delete when Load failed before making the folder, or when this has already run.
    if (l.saveDir.empty()) return;
    std::error_code ec;
    // The error_code form does not throw on a file system error; a folder that cannot be removed
    // is left behind without a message.
    std::filesystem::remove_all(l.saveDir, ec);
    l.saveDir.clear();
}

}  // namespace Replay
