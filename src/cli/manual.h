#pragma once
// The manual of the programs, made from the command definitions themselves:
// the man pages kelvaro-cli(1) and kelvaro(1), the bash and zsh completion
// scripts, and the footer of --help. The commands and their options come
// from walking the CLI11 application; what CLI11 does not hold (exit
// statuses, environment settings, examples) comes from the tables of
// manual.cpp, which --help shows too, so the page and --help cannot differ.

#include <CLI/CLI.hpp>

#include <string>

namespace kelvaro::cli {

// Sets the footer of --help (exit statuses and environment settings) and adds
// the hidden options that print the generated files and exit with status 0:
//   --help-man kelvaro-cli|kelvaro   the man page in roff
//   --completion bash|zsh            the completion script of kelvaro-cli
void AddManualOptions(CLI::App& app, const std::string& version);

// The generated texts; `app` holds every command.
std::string HelpFooter();
std::string CliManPage(CLI::App& app, const std::string& version);
std::string WindowManPage(const std::string& version);
std::string BashCompletion(CLI::App& app);
std::string ZshCompletion(CLI::App& app);

}  // namespace kelvaro::cli
