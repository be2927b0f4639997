// How the statically linked C++ runtime of the Windows program reports a
// failure it cannot recover from.
//
// Nothing in this program catches an exception: an uncaught one ends the
// process, and a GUI program has no console to say why on.  The runtime's
// own handlers would still bring their machinery into the executable: the
// verbose terminate handler a demangler and printf code to print the
// exception's name, and the library's error paths (a vector grown beyond
// its maximum, an index out of range) the exception classes that carry a
// message in the runtime's older string type, with a whole second string
// implementation behind them.  Defined here, these are linked instead of
// the runtime's: each ends the process as the uncaught exception would
// have, and running out of memory still throws std::bad_alloc.
#include <cstdlib>
#include <new>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc();
void __throw_bad_array_new_length();
void __throw_length_error(const char*);
void __throw_logic_error(const char*);
void __throw_invalid_argument(const char*);
void __throw_out_of_range(const char*);
void __throw_out_of_range_fmt(const char*, ...);

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char*) { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_invalid_argument(const char*) { abort(); }
void __throw_out_of_range(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
}  // namespace std
