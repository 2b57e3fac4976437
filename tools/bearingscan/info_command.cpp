/*
 * Reports what a plug-in offers under a given sampling rate and buffer length: its name, its
 * properties with their current values, and its pins. RunInfo checks the two numbers before it
 * opens a session, then gathers the report in a string and prints it at the end, so an exception
 * on the way leaves no partial report on standard output. The helpers turn numeric codes into
 * words, and AddInfoCommand connects the command-line options to the request that RunInfo reads.
 */
#include <cstdio>
#include <memory>
#include <iostream>
#include <sstream>

#include "command_errors.h"
#include "command_line.h"
#include "commands.h"
#include "option_values.h"
#include "direction_table.h"
#include "plugin_session.h"
#include "plugin_settings.h"

namespace bearingscan {
namespace {

std::string TypeName(int32_t valueType) {
  switch (valueType) {
    case qvhost::kValueInteger: return "integer";
    case qvhost::kValueDouble: return "double";
    case qvhost::kValueText: return "text";
    case qvhost::kValueBoolean: return "boolean";
  }
  // A code without a case is shown by its number, so an unfamiliar property still gets a line.
  return "type " + std::to_string(valueType);
}

std::string PinTypeName(int32_t dataType) {
  switch (dataType) {
    case qvhost::kPinOneChannel: return "one channel";
    case qvhost::kPinVector: return "vector";
    case qvhost::kPinSingleValue: return "single value";
  }
  return "type " + std::to_string(dataType);
}

// The text follows the type name directly, so it brings its own leading comma, as in "double,
// range 0 to 1". A property without a kind record adds nothing.
std::string KindText(const qvhost::Property& p) {
  if (!p.hasKind) return "";
  std::ostringstream out;
  switch (p.kind) {
    case qvhost::kKindRange:
      out << ", range " << FormatDouble(p.range.minimum) << " to " << FormatDouble(p.range.maximum);
      break;
    case qvhost::kKindOptions:
      out << ", options";
      for (size_t i = 0; i < p.options.size(); ++i) {
        out << (i == 0 ? " " : ", ") << "\"" << p.options[i].text << "\" = " << p.options[i].value;
      }
      break;
    case qvhost::kKindTwoTexts:
      out << ", \"" << p.textForOne << "\" = 1, \"" << p.textForZero << "\" = 0";
      break;
    default: out << ", kind record " << p.kind;
  }
  return out.str();
}

// The value type picks the getter, and a result other than 1 gives "(not reported)", so the zero a
// variable starts with is not mistaken for a reading.
std::string CurrentValue(qvhost::Instance& instance, int32_t id, int32_t valueType) {
  switch (valueType) {
    case qvhost::kValueInteger: {
      int32_t v = 0;
      return instance.GetInt(id, &v) == 1 ? std::to_string(v) : "(not reported)";
    }
    case qvhost::kValueDouble: {
      double v = 0.0;
      return instance.GetDouble(id, &v) == 1 ? FormatDouble(v) : "(not reported)";
    }
    case qvhost::kValueBoolean: {
      uint8_t v = 0;
      // to_string promotes the byte to int, so 1 prints as the digit and not as a character.
      return instance.GetByte(id, &v) == 1 ? std::to_string(v) : "(not reported)";
    }
    case qvhost::kValueText: {
      int32_t result = 0;
      // GetText hands back the text itself, so its result code comes through the second argument.
      const std::string text = instance.GetText(id, &result);
      return result == 1 ? "\"" + text + "\"" : "(not reported)";
    }
  }
  return "(not reported)";
}

std::string PinLine(qvhost::Instance& instance, int32_t index, int32_t direction) {
  // Zeroed first, so a field that the call leaves alone prints as 0 and not as garbage.
  qvhost::PinFormat format{};
  instance.GetPinFormat(index, direction, &format);
  std::ostringstream out;
  out << "  " << (direction == 0 ? "input " : "output") << " " << index << "  \""
      << instance.PinName(index, direction) << "\"  " << PinTypeName(format.dataType) << ", "
      << format.values << (format.values == 1 ? " value" : " values") << " per buffer\n";
  return out.str();
}

}  // namespace

int RunInfo(const InfoRequest& r) {
  if (r.rate < kMinSampleRate || r.rate > kMaxSampleRate) {
    throw UsageError("--rate " + std::to_string(r.rate) + " is outside " +
                     std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate) +
                     " Hz, the rates the command supports");
  }
  // n & (n - 1) clears the lowest set bit and leaves zero for a power of two: 4096 & 4095 is 0,
  // but 5000 & 4999 is 4992. Zero would pass that test too, so the range check is needed as well.
  if (r.buffer < 16 || r.buffer > (1 << 20) || (r.buffer & (r.buffer - 1)) != 0) {
    throw UsageError("--buffer " + std::to_string(r.buffer) +
                     " must be a power of two from 16 to 1048576");
  }
  PluginSession session(r.plugin, r.rate, r.buffer, 16);
  qvhost::Instance& instance = session.instance();

  // Zero-filled, so a name of up to 12 characters is terminated even if the terminator is not
  // written.
  char name[13] = {};
  instance.GetName(name);
  std::ostringstream out;
  out << "Plug-in: " << name << " (" << r.plugin << ")\n"
      << "Host: " << r.rate << " Hz, " << r.buffer << "-sample buffers\n\n"
      << "Properties (" << session.properties().size() << " registered):\n";
  for (const qvhost::Property& p : session.properties()) {
    out << "  " << p.id << "  \"" << p.label << "\"  " << TypeName(p.valueType) << KindText(p)
        << (p.enabled ? "" : ", read only") << "; value "
        << CurrentValue(instance, p.id, p.valueType) << "\n";
  }
  // This property is not in the registered list that the loop walks, so it is read by its id and
  // its integer type is given here.
  out << "  " << property::kUpdateInterval
      << "  (not registered: update interval of the matrix methods)  integer; value "
      << CurrentValue(instance, property::kUpdateInterval, qvhost::kValueInteger) << "\n";

  const AppliedSettings s = session.ReadSettings();
  // The pin counts are derived from the settings: the serial layout has 1 input and 3 outputs, the
  // parallel one an input per microphone and two more outputs than microphones. Four microphones
  // in parallel give 4 inputs and 6 outputs.
  const int32_t inputs = s.serial ? 1 : s.numMics;
  const int32_t outputs = s.serial ? 3 : s.numMics + 2;
  out << "\nPins (" << (s.serial ? "serial" : "parallel") << " layout, " << s.numMics
      << " microphones):\n";
  for (int32_t i = 0; i < inputs; ++i) out << PinLine(instance, i, 0);
  for (int32_t i = 0; i < outputs; ++i) out << PinLine(instance, i, 1);
  std::cout << out.str() << std::flush;
  return 0;
}

}  // namespace bearingscan

namespace bearingscan {

Subcommand AddInfoCommand(CLI::App& app) {
  // Shared because the option fields must outlive this function: the callback returned below keeps
  // a copy of the pointer.
  auto request = std::make_shared<InfoRequest>();
  request->plugin = DefaultPluginPath();
  InfoRequest& r = *request;
  CLI::App* c = app.add_subcommand("info", "the plug-in's name, properties and pins");
  AddTextOption(*c, "--plugin", r.plugin,
                "the plug-in library (default: the one beside this program)", "FILE");
  // The limits in this help text are written out by hand, while RunInfo enforces kMinSampleRate
  // and kMaxSampleRate; change them together.
  AddWholeNumberOption(*c, "--rate", r.rate,
                       "the host's sampling rate in Hz, 1000 to 768000 (default 48000)");
  AddWholeNumberOption(*c, "--buffer", r.buffer,
                       "the host's buffer length in samples, a power of two from 16 to 1048576 "
                       "(default 4096)");
  // The request is read when the callback runs, not here, so it holds the parsed values by then.
  return {c, [request] { return RunInfo(*request); }};
}

}  // namespace bearingscan
