#pragma once
// A small strip at the top of the screen while the save cannot be written (full disk, a
// read-only folder): the player learns once that progress is at risk, and the strip goes
// away by itself as soon as the waiting writes land.
namespace SaveNotice {
void Install();
}  // namespace SaveNotice
