// `chronar --desk`: the preview desk as a program of its own, on a data folder of its own that is
// made for the run and removed after it, so it never touches the user's ledger.
#pragma once

namespace chronar {

int runDesk(int& argc, char** argv);

} // namespace chronar
