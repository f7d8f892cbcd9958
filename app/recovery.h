// A changed picture outlives a run ended from outside (SIGTERM, SIGHUP):
// before the program ends, the picture goes as a PBM into the state folder
// (platform/state_folder.h), and the next start says that it is there.
#pragma once

namespace app {

// The termination hook: a changed picture, as the window shows it, written
// as a save writes a file to NAME-YYYYMMDD-HHMMSS.pbm in the state folder
// (NAME-...-2.pbm and on when another copy of the program took that name in
// the same second); stderr says where.
void keep_recovery_copy(int signal);

// At start-up: a line on stderr when recovery copies are waiting.
void tell_of_recovery_copies();

}  // namespace app
