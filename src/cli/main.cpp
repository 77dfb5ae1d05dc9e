// kelvaro-cli: the scriptable front end on the core.
#include <CLI/CLI.hpp>

int main(int argc, char** argv) {
  CLI::App app{"kelvaro-cli: read table data from SQL Server data files"};
  app.require_subcommand(1);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
