#pragma once
// Conversions shared by the parts of the Python module: a Python value to a C++ one with a
// TypeError naming the argument, the command's errors to Python's, and the registration of the
// parts on the module.

#include <pybind11/pybind11.h>

#include <string>

#include "command_errors.h"
#include "qvhost/qvhost.h"

namespace bearingscan {

namespace py = pybind11;

template <typename T>
inline T Take(const py::handle& value, const std::string& name, const char* kind) {
  try {
    return value.cast<T>();
  } catch (const py::cast_error&) {
    throw py::type_error(name + " must be " + kind + ", not " +
                         std::string(py::str(py::type::of(value).attr("__name__"))));
  }
}

// The command's words for Python: an option "--update-interval" is the setting
// "update_interval" here.
std::string InPythonNames(const std::string& message);

// Runs a call that may fail as the command fails and turns its errors into Python's.
template <typename Call>
auto Checked(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const UsageError& e) {
    throw py::value_error(InPythonNames(e.what()));
  } catch (const InputError& e) {
    throw std::runtime_error(e.what());
  } catch (const qvhost::Error& e) {
    throw std::runtime_error(e.what());
  }
}

// simulate(): the project's scene simulator, free field or a room.
void AddSimulate(py::module_& m);
// score(): an analysis against the truth of its scene.
void AddScore(py::module_& m);

}  // namespace bearingscan
