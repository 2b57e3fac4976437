// bearingscan: runs the Bearingscan plug-in over recordings and simulated scenes, through the
// stand-in host, exactly as a host would.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "command_errors.h"
#include "command_line.h"
#include "interruption.h"
#include "qvhost/qvhost.h"

#ifndef BS_COMMAND_VERSION
#  define BS_COMMAND_VERSION "unknown"
#endif

namespace {

using namespace bearingscan;

// Line breaks become spaces and the spaces left at the end are dropped, so "a\nb\n" comes out as
// "a b" and each failure takes one line on stderr.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int Fail(const std::string& message, int status) {
  std::fprintf(stderr, "bearingscan: %s\n", OneLine(message).c_str());
  return status;
}

// The parser's own messages for a misshapen command line, in the command's words.
std::string UsageMessage(const CLI::ParseError& e) {
  const std::string text = e.what();
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return text;
  // For this error class the text before the first colon is taken as the option's name, and a word
  // in the message tells the two cases apart. A message with neither word falls through to the
  // checks below.
  if (std::string(e.get_name()) == "ArgumentMismatch") {
    const std::string option = text.substr(0, colon);
    if (text.find("missing") != std::string::npos) return option + " needs a value";
    if (text.find("received") != std::string::npos) return option + " is given more than once";
  }
  // The text after the colon is kept with its leading space, which is why "unexpected" is joined
  // to it without one.
  if (text.rfind("The following argument", 0) == 0)
    return "unexpected" + text.substr(colon + 1) + " (--help lists the options)";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  InstallInterruptionHandlers();
  CLI::App app{
      "bearingscan: directions of arrival from microphone-array recordings, by the Bearingscan "
      "plug-in"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("bearingscan ") + BS_COMMAND_VERSION);

  std::vector<Subcommand> commands;
  try {
    // The subcommands have to be registered before the parse. Their order here is also the order
    // in which the unknown-command message lists them.
    commands = {AddAnalyzeCommand(app), AddSimulateCommand(app), AddScoreCommand(app),
                AddDemoCommand(app), AddInfoCommand(app), AddLiveCommand(app)};
  } catch (const CLI::Error& e) {
    return Fail(std::string("internal error in the options: ") + e.what(), kExitInput);
  }

  // Checked ahead of the parser so that a mistyped command gets a message listing the known ones.
  // A first argument that starts with '-' is left to the parser, while an empty one counts as an
  // unknown command.
  if (argc >= 2 && argv[1][0] != '-') {
    const std::string name = argv[1];
    std::string known;
    bool found = false;
    for (const Subcommand& c : commands) {
      found = found || c.command->get_name() == name;
      known += (known.empty() ? "" : ", ") + c.command->get_name();
    }
    if (!found)
      return Fail("unknown command '" + name + "' (" + known + "; --help for more)", kExitUsage);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return Fail(UsageMessage(e), kExitUsage);
  } catch (const UsageError& e) {
    return Fail(e.what(), kExitUsage);
  }

  try {
    for (const Subcommand& c : commands) {
      if (c.command->parsed()) return c.run();
    }
  } catch (const UsageError& e) {
    return Fail(e.what(), kExitUsage);
  } catch (const InputError& e) {
    return Fail(e.what(), kExitInput);
  } catch (const qvhost::Error& e) {
    return Fail(e.what(), kExitInput);
  } catch (const std::exception& e) {
    return Fail(std::string("failed: ") + e.what(), kExitInput);
  }
  // The parser already insists on one subcommand, so this is reached only when none of them
  // reports itself as parsed.
  return Fail("no command given", kExitUsage);
}
