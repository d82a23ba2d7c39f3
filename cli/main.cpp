// qivra28-cli: the draw archive and the program's figures from a script.
#include <iostream>

#include "cli/cli.hpp"

int main(int argc, char** argv) { return qivra::cli::Run(argc, argv, std::cout, std::cerr); }
