#pragma once

namespace viewer {

// Gives voice calls the computer's sound system through Qt Multimedia;
// called once by the program at start.
void installQtVoipAudio();

}  // namespace viewer
