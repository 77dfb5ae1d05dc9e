/*
 * Builds the help footer, the roff man pages of kelvaro-cli and kelvaro, and the bash and zsh
 * completion scripts by walking the CLI11 command tree, so the text follows whatever commands and
 * options were registered. Visibility goes by group: an option or subcommand whose group is empty
 * is left out of every generated text, and AddManualOptions gives its own two options an empty
 * group so they stay out of help and of their own output. Choices, ValueName and NumericValue read
 * an option's CLI11 type name to decide how its value is shown and completed. Roff, Quoted and
 * ZshText escape text for roff, the shell and zsh's _arguments specs.
 */
#include "cli/manual.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "storage/version.h"

namespace kelvaro::cli {

namespace {

// One row of the status table; HelpFooter and the man page's EXIT STATUS section both print
// kExitStatuses in order.
struct ExitStatus {
  int code;
  const char* meaning;
};

// Every status kelvaro-cli ends with.
const ExitStatus kExitStatuses[] = {
    {0, "the command did all it was asked; skipped records are told on stderr and keep 0"},
    {1, "anything else: a value or usage refused before any file is opened, a file that cannot be opened or is "
        "no SQL Server data file, a table or column not in the catalog, a read that ended early or got fewer "
        "rows than the catalog counts, rows a target refused, a transaction log whose VLF chain breaks"},
};

// The cli and window flags choose where a row is printed: HelpFooter and EnvRows(false) keep the
// cli rows, EnvRows(true) the window rows; fallback follows "unset:".
struct EnvSetting {
  const char* name;
  bool cli;     // read by kelvaro-cli
  bool window;  // read by kelvaro
  const char* meaning;
  const char* fallback;
};

// Every environment setting the programs read.
const EnvSetting kEnvSettings[] = {
    {"KELVARO_CODEPAGE", true, true, "code page of the program's texts", "the locale's character set"},
    {"KELVARO_DATA_CODEPAGE", true, true,
     "code page of all 8-bit column data (char, varchar, text), overriding each column's own collation",
     "each column's own code page"},
    {"KELVARO_TRACE_DIR", true, true, "directory of the monthly trace log",
     "$XDG_STATE_HOME/kelvaro/Client_Logtmp (~/.local/state/kelvaro/Client_Logtmp)"},
    {"KELVARO_ODBC_DRIVER", true, true, "ODBC driver named in a SQL Server connection", "FreeTDS"},
    {"KELVARO_DEFAULT_PASSWORD", false, true, "first text of the connection dialog's password box", "empty"},
    {"KELVARO_ACCESS_CODE", false, true,
     "the access code that shows the window's expert options and version buttons", "the built-in code"},
    {"KELVARO_SHOW_LOG_VIEWER", false, true, "1 shows the launcher's log viewer button", "hidden"},
};

// The meaning becomes a paragraph ending in a colon, and command is set below it in an indented
// no-fill block.
struct Example {
  const char* command;
  const char* meaning;
};

// Printed in this order under EXAMPLES of kelvaro-cli(1) only.
const Example kCliExamples[] = {
    {"kelvaro-cli info shop.mdf", "the version, files, page types and page checks of a database"},
    {"kelvaro-cli tables shop.mdf shop_2.ndf", "the user tables of a database held in two files"},
    {"kelvaro-cli rows --table Orders --format csv shop.mdf > Orders.csv", "one table's rows as CSV"},
    {"kelvaro-cli dump --out tables/ shop.mdf", "every user table to a file of its own"},
    {"kelvaro-cli export --all --schema --sqlite shop.sqlite shop.mdf", "every user table into a SQLite file"},
    {"kelvaro-cli schema shop.mdf > shop.sql", "the schema as a T-SQL script"},
    {"kelvaro-cli dropped --name Archive shop.mdf", "the rows of a dropped table"},
    {"kelvaro-cli log --ldf shop_log.ldf", "the virtual log files of a transaction log"},
};

// An option with an empty group is hidden; CLI11's own --help keeps a group, so Synopsis drops it
// by name instead.
bool Shown(const CLI::Option* option) { return !option->get_group().empty(); }

// Subcommands follow the same rule as Shown: one with an empty group appears in no man page or
// completion.
std::vector<CLI::App*> Commands(CLI::App& app) {
  return app.get_subcommands([](CLI::App* command) { return !command->get_group().empty(); });
}

std::vector<const CLI::Option*> Options(const CLI::App& app) {
  return app.get_options([](const CLI::Option* option) { return Shown(option); });
}

// A flag expects at most 0 items, so this tells flags from options that consume a value;
// completion offers a value only after the latter.
bool TakesValue(const CLI::Option* option) { return option->get_items_expected_max() > 0; }

// The values an option accepts when they are a fixed list: a check of
// CLI::IsMember ("TEXT:{csv,tsv}") or a --version.
std::vector<std::string> Choices(const CLI::Option* option) {
  std::vector<std::string> choices;
  // A command's --version takes a value, unlike the top-level version flag, and its choices come
  // from SqlVersions rather than from a type name.
  if (option->get_name() == "--version" && TakesValue(option)) {
    for (const SqlVersionInfo& info : SqlVersions()) choices.push_back(info.option);
    return choices;
  }
  // Other lists come from the braces CLI11 writes into the type name for an IsMember check, e.g.
  // "TEXT:{csv,tsv}".
  const std::string type = option->get_type_name();
  const size_t open = type.find('{');
  // The closing brace is searched from the opening one, so a '}' before the '{' does not count.
  const size_t close = type.find('}', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return choices;
  std::string item;
  // The loop runs through the '}' itself, so the last item is flushed there; spaces are dropped
  // and empty items skipped, so "{csv, tsv}" gives csv and tsv.
  for (size_t i = open + 1; i <= close; ++i) {
    if (type[i] == ',' || i == close) {
      if (!item.empty()) choices.push_back(item);
      item.clear();
    } else if (type[i] != ' ') {
      item += type[i];
    }
  }
  return choices;
}

// The placeholder of an option's value: the type name CLI11 shows, without
// its check ("TEXT:{csv,tsv}" is "csv|tsv").
std::string ValueName(const CLI::Option* option) {
  const std::vector<std::string> choices = Choices(option);
  // --version is excluded, so it shows its type name rather than the whole version list.
  if (!choices.empty() && option->get_name() != "--version") {
    std::string names;
    for (const std::string& c : choices) names += (names.empty() ? "" : "|") + c;
    return names;
  }
  // Otherwise the check text after the colon is cut off, but only when the name holds no '['; a
  // name with a bracket is kept whole.
  std::string type = option->get_type_name();
  const size_t colon = type.find(':');
  if (colon != std::string::npos && type.find('[') == std::string::npos) type.resize(colon);
  // An empty type name gives the placeholder VALUE.
  return type.empty() ? "VALUE" : type;
}

// The type names whose value completion leaves empty instead of offering file names; any name
// starting with OBJECT counts as well.
bool NumericValue(const CLI::Option* option) {
  const std::string type = ValueName(option);
  return type == "INT" || type == "UINT" || type == "N" || type == "FLOAT" || type == "NUMBER" || type == "LIST" ||
         type.rfind("OBJECT", 0) == 0;
}

// Roff: backslashes, hyphens of option names and a dot or quote at the start
// of a line would be read as requests.
std::string Roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // "\&" is a zero-width escape, so a leading dot or quote no longer starts a request; lineStart
    // begins true, so the text's first character counts too.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      // \e prints a backslash; a bare backslash would start an escape.
      out += "\\e";
    } else if (c == '-') {
      // \- is roff's minus sign, where a bare - is a hyphen.
      out += "\\-";
    } else if (c == '|') {
      out += "|\\:";  // a list of choices may break after each bar
    } else {
      out += c;
    }
    // Set from the character just handled, so only the character after a newline is checked.
    lineStart = c == '\n';
  }
  return out;
}

// Short names first, then long ones, comma-separated: an option with both reads "-j, --jobs".
std::string OptionNames(const CLI::Option* option) {
  std::string names;
  for (const std::string& s : option->get_snames()) names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : option->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
  return names;
}

// One .TP item: the tag line is the bold names plus an italic placeholder for a named option, or
// the italic name for a positional one; the description is the body.
std::string RoffOption(const CLI::Option* option) {
  std::string out = ".TP\n";
  if (option->nonpositional()) {
    out += "\\fB" + Roff(OptionNames(option)) + "\\fR";
    if (TakesValue(option)) out += " \\fI" + Roff(ValueName(option)) + "\\fR";
  } else {
    out += "\\fI" + Roff(option->get_name()) + "\\fR";
  }
  out += "\n" + Roff(option->get_description());
  // Both notes are added only to named options.
  if (option->get_required() && option->nonpositional()) out += " (required)";
  // More than one expected item is taken to mean the option may repeat.
  if (option->get_items_expected_max() > 1 && option->nonpositional()) out += " (may be given more than once)";
  return out + "\n";
}

// One token per shown option except --help, in registration order; a named option shows its first
// long name, or its first short one when it has none, and an optional one is put in brackets.
std::string Synopsis(const CLI::App& command) {
  std::string out = ".B kelvaro\\-cli " + Roff(command.get_name()) + "\n";
  std::string line;
  for (const CLI::Option* option : Options(command)) {
    if (option->get_name() == "--help") continue;
    if (option->nonpositional()) {
      std::string item = "\\fB" + Roff(option->get_lnames().empty() ? "-" + option->get_snames().front()
                                                                      : "--" + option->get_lnames().front()) +
                         "\\fR";
      if (TakesValue(option)) item += " \\fI" + Roff(ValueName(option)) + "\\fR";
      line += option->get_required() ? item + " " : "[" + item + "] ";
    } else {
      // The positional "files" is written as PRIMARY [SECONDARY...], with its own font switches.
      std::string name = option->get_name() == "files" ? "PRIMARY \\fR[\\fISECONDARY\\fR...]" : option->get_name();
      std::string item = "\\fI" + name + "\\fR";
      line += option->get_required() ? item + " " : "[" + item + "] ";
    }
  }
  // .br ends the synopsis line before the paragraph that follows.
  return out + line + "\n.br\n";
}

std::string EnvRows(bool forWindow) {
  std::string out;
  for (const EnvSetting& e : kEnvSettings) {
    // forWindow true keeps the rows kelvaro reads, false the rows kelvaro-cli reads.
    if (forWindow ? !e.window : !e.cli) continue;
    out += ".TP\n.B " + Roff(e.name) + "\n" + Roff(e.meaning) + "; unset: " + Roff(e.fallback) + ".\n";
  }
  return out;
}

std::string Header(const std::string& page, const std::string& version, const std::string& name,
                   const std::string& purpose) {
  // .TH takes title, section 1, an empty date, the source "kelvaro VERSION" and the manual name;
  // .ad l sets the text ragged right, and the NAME line has the "name \- purpose" form.
  return ".TH " + page + " 1 \"\" \"kelvaro " + Roff(version) + "\" \"User Commands\"\n.ad l\n.SH NAME\n" + Roff(name) +
         " \\- " + Roff(purpose) + "\n";
}

// Shell words: single quotes, an inner quote closed and reopened.
std::string Quoted(const std::string& text) {
  // Each single quote inside becomes '\'' (close, escaped quote, reopen), so it's becomes
  // 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Every short and long name of the shown options, as one compgen word list.
std::vector<std::string> OptionWords(const CLI::App& command) {
  std::vector<std::string> words;
  for (const CLI::Option* option : Options(command)) {
    for (const std::string& s : option->get_snames()) words.push_back("-" + s);
    for (const std::string& l : option->get_lnames()) words.push_back("--" + l);
  }
  return words;
}

// zsh: an option's description sits in [...], a value's message between colons.
std::string ZshText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Brackets, colons and backslashes are escaped, since the specs use them as delimiters.
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string ZshOptionSpecs(const CLI::App& command) {
  std::string out;
  for (const CLI::Option* option : Options(command)) {
    std::string value;
    if (TakesValue(option)) {
      const std::vector<std::string> choices = Choices(option);
      // The action is "(a b)" for a fixed list, a single space (no completion) for a number, and
      // _files otherwise.
      std::string action = !choices.empty() ? "(" + Join(choices) + ")" : NumericValue(option) ? " " : "_files";
      value = ":" + ZshText(ValueName(option)) + ":" + action;
    }
    // A leading "*" lets _arguments accept the option more than once.
    const std::string repeat = option->get_items_expected_max() > 1 ? "*" : "";
    if (!option->nonpositional()) {
      // A positional option becomes "*:name:_files", completing every remaining word as a file
      // name; it has no option names, hence the continue.
      out += "      " + Quoted("*:" + ZshText(option->get_name()) + ":_files") + " \\\n";
      continue;
    }
    for (const std::string& s : option->get_snames()) {
      out += "      " + Quoted(repeat + "-" + s + "[" + ZshText(option->get_description()) + "]" + value) + " \\\n";
    }
    for (const std::string& l : option->get_lnames()) {
      out += "      " + Quoted(repeat + "--" + l + "[" + ZshText(option->get_description()) + "]" + value) + " \\\n";
    }
  }
  return out;
}

}  // namespace

// Set as the top-level --help footer; only the environment rows kelvaro-cli reads are listed.
std::string HelpFooter() {
  std::string out = "Exit status:\n";
  for (const ExitStatus& s : kExitStatuses) out += "  " + std::to_string(s.code) + "  " + s.meaning + "\n";
  out += "Environment:\n";
  for (const EnvSetting& e : kEnvSettings) {
    if (e.cli) out += "  " + std::string(e.name) + "  " + e.meaning + " (unset: " + e.fallback + ")\n";
  }
  out += "Run 'kelvaro-cli COMMAND --help' for the options of a command; the manual is kelvaro-cli(1).";
  return out;
}

// Sections are written in man-page order; the top-level options come from app, then one subsection
// per shown command with its synopsis, description and options.
std::string CliManPage(CLI::App& app, const std::string& version) {
  std::string out = Header("KELVARO\\-CLI", version, "kelvaro-cli", "read table data from SQL Server data files");
  out += ".SH SYNOPSIS\n.B kelvaro\\-cli\n[\\fB\\-\\-verbose\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR] "
         "\\fIPRIMARY\\fR [\\fISECONDARY\\fR...]\n.br\n.B kelvaro\\-cli \\-\\-version\n.br\n"
         ".B kelvaro\\-cli\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n";
  out += ".SH DESCRIPTION\n" +
         Roff("kelvaro-cli reads Microsoft SQL Server data files (.mdf, .ndf) and transaction logs (.ldf) "
              "without a database server. It mounts the files read-only, recovers the system catalog and writes "
              "what it finds to stdout: the file set's version and pages, the tables and their columns, a "
              "table's rows as CSV or TSV, deleted rows, dropped tables, the schema as a T-SQL script, or an "
              "export into SQLite, an INSERT script or a database over ODBC.") +
         "\n.PP\n" +
         Roff("Progress lines, notes and the damage summary (what the reads skipped) go to stderr. The primary "
              "file comes first, then any secondary files of the database.") +
         "\n";
  out += ".SH OPTIONS\n";
  for (const CLI::Option* option : Options(app)) out += RoffOption(option);
  out += ".SH COMMANDS\n";
  for (CLI::App* command : Commands(app)) {
    out += ".SS " + Roff(command->get_name()) + "\n" + Synopsis(*command) + ".PP\n" +
           Roff(command->get_description()) + ".\n";
    for (const CLI::Option* option : Options(*command)) out += RoffOption(option);
  }
  out += ".SH EXIT STATUS\n";
  for (const ExitStatus& s : kExitStatuses) out += ".TP\n.B " + std::to_string(s.code) + "\n" + Roff(s.meaning) + ".\n";
  out += ".SH ENVIRONMENT\n" + EnvRows(false);
  out += ".SH EXAMPLES\n";
  for (const Example& e : kCliExamples) {
    out += ".PP\n" + Roff(e.meaning) + ":\n.PP\n.RS\n.nf\n" + Roff(e.command) + "\n.fi\n.RE\n";
  }
  out += ".SH SEE ALSO\n.BR kelvaro (1)\n";
  return out;
}

// Built from the fixed texts alone, without the command tree; only the environment rows kelvaro
// reads are listed.
std::string WindowManPage(const std::string& version) {
  std::string out = Header("KELVARO", version, "kelvaro", "recover table data from SQL Server data files");
  out += ".SH SYNOPSIS\n.B kelvaro\n[\\fIFILE\\fR]\n";
  out += ".SH DESCRIPTION\n" +
         Roff("kelvaro is the window of the tools that read Microsoft SQL Server data files (.mdf, .ndf) without "
              "a database server. It starts with a launcher that chooses the language, then the main window: "
              "open the primary data file, add any secondary files, scan the catalog, browse the tables and "
              "their rows, and export them to a SQLite file, an INSERT script or a database over ODBC. Data "
              "files are only ever opened read-only.") +
         "\n.PP\n" +
         Roff("Given a FILE, the main window starts at once with FILE chosen as the primary data file, as if it "
              "had been picked in the open dialog; the desktop entry passes the file a file manager opens.") +
         "\n";
  out += ".SH ENVIRONMENT\n" + EnvRows(true);
  out += ".SH SEE ALSO\n.BR kelvaro\\-cli (1)\n";
  return out;
}

// The script finds the first word before the cursor that is a command name, then completes
// according to that command and the word before the cursor.
std::string BashCompletion(CLI::App& app) {
  std::vector<std::string> names;
  for (CLI::App* command : Commands(app)) names.push_back(command->get_name());
  std::string out = "# bash completion of kelvaro-cli, generated by kelvaro-cli --completion bash\n";
  out += "_kelvaro_cli() {\n";
  out += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  out += "  local commands=" + Quoted(Join(names)) + " command='' i\n";
  // Words before the cursor are scanned from the first argument; the first one in the command list
  // ends the search.
  out += "  for ((i = 1; i < COMP_CWORD; i++)); do\n";
  out += "    case \" $commands \" in *\" ${COMP_WORDS[i]} \"*) command=${COMP_WORDS[i]}; break ;; esac\n";
  out += "  done\n";
  out += "  if [[ -z $command ]]; then\n";
  out += "    if [[ $cur == -* ]]; then\n";
  // With no command yet, a word starting with '-' completes to the top-level options, any other
  // word to the command names.
  out += "      COMPREPLY=($(compgen -W " + Quoted(Join(OptionWords(app))) + " -- \"$cur\"))\n";
  out += "    else\n      COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n    fi\n    return 0\n  fi\n";
  // The value of the option before the cursor: its choices, nothing for a
  // number, else file names.
  out += "  case \"$command $prev\" in\n";
  // One case per command and named, value-taking option, keyed "command --name", so the same
  // option name can complete differently under different commands.
  for (CLI::App* command : Commands(app)) {
    for (const CLI::Option* option : Options(*command)) {
      if (!option->nonpositional() || !TakesValue(option)) continue;
      std::string patterns;
      for (const std::string& l : option->get_lnames()) {
        patterns += (patterns.empty() ? "" : "|") + Quoted(command->get_name() + " --" + l);
      }
      for (const std::string& s : option->get_snames()) {
        patterns += (patterns.empty() ? "" : "|") + Quoted(command->get_name() + " -" + s);
      }
      const std::vector<std::string> choices = Choices(option);
      if (!choices.empty()) {
        out += "    " + patterns + ") COMPREPLY=($(compgen -W " + Quoted(Join(choices)) + " -- \"$cur\")); return 0 ;;\n";
      } else if (NumericValue(option)) {
        out += "    " + patterns + ") COMPREPLY=(); return 0 ;;\n";
      } else {
        // Any other value completes to file names; compopt errors are discarded.
        out += "    " + patterns + ") compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); return 0 ;;\n";
      }
    }
  }
  out += "  esac\n";
  // A dash word after a command completes to that command's option names.
  out += "  if [[ $cur == -* ]]; then\n    case $command in\n";
  for (CLI::App* command : Commands(app)) {
    out += "      " + command->get_name() + ") COMPREPLY=($(compgen -W " + Quoted(Join(OptionWords(*command))) +
           " -- \"$cur\")) ;;\n";
  }
  out += "    esac\n    return 0\n  fi\n";
  // Any other word completes to file names, for the data files.
  out += "  compopt -o filenames 2>/dev/null\n  COMPREPLY=($(compgen -f -- \"$cur\"))\n}\n";
  out += "complete -F _kelvaro_cli kelvaro-cli\n";
  return out;
}

// _arguments -C first takes the top-level options; '1: :->command' completes a command name, and
// '*:: :->args' narrows the words to those from the command on, so $line[1] is the command and a
// nested _arguments per command handles the rest.
std::string ZshCompletion(CLI::App& app) {
  std::string out = "#compdef kelvaro-cli\n# zsh completion of kelvaro-cli, generated by kelvaro-cli --completion zsh\n";
  out += "_kelvaro_cli() {\n  local curcontext=$curcontext state line\n  local -a commands\n  commands=(\n";
  for (CLI::App* command : Commands(app)) {
    out += "    " + Quoted(command->get_name() + ":" + command->get_description()) + "\n";
  }
  out += "  )\n  _arguments -C \\\n" + ZshOptionSpecs(app);
  out += "      '1: :->command' \\\n      '*:: :->args' && return 0\n";
  out += "  case $state in\n    command) _describe -t commands 'kelvaro-cli command' commands ;;\n";
  out += "    args)\n      case $line[1] in\n";
  for (CLI::App* command : Commands(app)) {
    out += "        " + command->get_name() + ")\n          _arguments \\\n" + ZshOptionSpecs(*command) +
           "      && return 0 ;;\n";
  }
  out += "      esac ;;\n  esac\n  return 1\n}\n_kelvaro_cli \"$@\"\n";
  return out;
}

void AddManualOptions(CLI::App& app, const std::string& version) {
  // HelpFooter reads only the fixed tables, so the footer can be set whatever commands are added
  // later.
  app.footer(HelpFooter());
  // trigger_on_parse runs the callback as soon as the option is parsed; throwing CLI::Success
  // stops the parse, so main's catch calls app.exit, which gives 0, and no command is needed.
  app.add_option_function<std::string>(
         "--help-man",
         [&app, version](const std::string& page) {
           // The IsMember check limits the value, so any page but "kelvaro" here is "kelvaro-cli".
           std::fputs((page == "kelvaro" ? WindowManPage(version) : CliManPage(app, version)).c_str(), stdout);
           throw CLI::Success();
         },
         "print the man page kelvaro-cli(1) or kelvaro(1) in roff")
      ->check(CLI::IsMember({"kelvaro-cli", "kelvaro"}))
      ->trigger_on_parse()
      ->group("");
  // An empty group keeps both hidden options out of --help, the man page and the completions.
  app.add_option_function<std::string>(
         "--completion",
         [&app](const std::string& shell) {
           // Anything but "zsh" is "bash", the only other value IsMember lets through.
           std::fputs((shell == "zsh" ? ZshCompletion(app) : BashCompletion(app)).c_str(), stdout);
           throw CLI::Success();
         },
         "print the completion script of a shell")
      ->check(CLI::IsMember({"bash", "zsh"}))
      ->trigger_on_parse()
      ->group("");
}

}  // namespace kelvaro::cli
