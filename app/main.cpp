// forgefire: the game's one program. Every sub-command lives in the ff_app library
// (app/headless/cli.h), so the tests run the same code.
#include <iostream>
#include "app/headless/cli.h"

int main(int argc, char** argv) {
  return ff::app::forgefire_main(argc, argv, std::cout, std::cerr);
}
