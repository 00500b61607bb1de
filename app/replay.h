#pragma once
// Replays: a run written down as it happens and played back frame for frame.
//
// A replay file is text, one record a line, fields separated by spaces:
//   giantfall-replay 1                 first line: the format
//   option NAME VALUE                  seed, size, scene, ads, cohort, language, digest-every
//   pref int|float KEY VALUE           the saved progress when the run began
//   clock FRAME YYYY-MM-DD HH:MM:SS    the device clock set before FRAME (frame 0: at the start)
//   down FRAME BUTTON X Y              pointer pressed (pixels, origin bottom-left)
//   move FRAME X Y                     pointer moved
//   up FRAME BUTTON                    pointer released
//   key FRAME NAME 0|1                 key released or pressed
//   pause FRAME 0|1                    the app left for the background or came back
//   size FRAME W H                     the screen changed size
//   dt FRAME SECONDS                   the frame's length when it was not 1/60 s (windows)
//   digest FRAME PROGRESS SCENE        what the run's state hashed to after FRAME
//   end FRAME                          the run's last frame
// An event's FRAME is the frame whose input it is: it was queued before that frame began.
// Lines starting with '#' and empty lines are skipped; anything else that does not read
// refuses the whole file.
#include <cstdint>
#include <string>

#include "app/app.h"
#include "engine/core/device_clock.h"

// What a run's state hashes to: the saved progress (every key of the store) and the open
// scene (its name and every object's activity and transform).
struct RunDigest {
    long frame = 0;
    uint64_t progress = 0, scene = 0;
    std::string Line() const;  // "digest FRAME PROGRESS SCENE", hashes in hex
};
RunDigest TakeDigest();

namespace Replay {
// Recording (--record): opens the file, writes the options, the saved progress and the
// clock, and from then on every input event, clock change, pause and digest. False with
// one line in `problem` when the file cannot be written.
bool StartRecording(const AppOptions& o, std::string& problem);
void StopRecording();
bool recording();
// Everything recorded so far is in the file (the web page's download reads it mid-run).
void Flush();

// The device clock set as a recording sees it (the campaign's days away go through here).
void SetClock(const LocalDateTime& t);
// The app's trips to the background, recorded.
void Pause(bool paused);
// A new screen size, recorded.
void Resize(int width, int height);

// Playback (--replay). Load runs before AppInit: reads and checks the whole file (a damaged
// line refuses it with one line naming the line, in `problem`) and points the options at a
// fresh throwaway save folder. Play runs the frames after AppInit, prints the digests and
// compares them with the file's own and those of --expect; its status is 0 when all agree.
// Cleanup removes the throwaway folder after AppShutdown.
bool Load(AppOptions& o, std::string& problem);
int Play(const AppOptions& o);
void Cleanup();
}  // namespace Replay
