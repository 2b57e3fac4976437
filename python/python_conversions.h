#pragma once
// Conversions shared by the parts of the Python module: a Python value to a C++ one with a
// TypeError naming the argument, and the registration of the parts on the module.

#include <pybind11/pybind11.h>

#include <string>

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

// simulate(): the project's scene simulator, free field or a room.
void AddSimulate(py::module_& m);
// score(): an analysis against the truth of its scene.
void AddScore(py::module_& m);

}  // namespace bearingscan
