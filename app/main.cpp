// forgefire: the game's one program. Every sub-command lives in the ff_app library
// (app/headless/cli.h), so the tests run the same code; `play` opens a window through the
// desktop client where it is built in.
#include <iostream>
#include "app/headless/cli.h"
#ifdef FF_HAVE_DESKTOP
#include "app/desktop/desktop_session.h"
#endif

int main(int argc, char** argv) {
#ifdef FF_HAVE_DESKTOP
  return ff::app::forgefire_main(argc, argv, std::cout, std::cerr, ff::desktop::window_play);
#else
  return ff::app::forgefire_main(argc, argv, std::cout, std::cerr);
#endif
}
