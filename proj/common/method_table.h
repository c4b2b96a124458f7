// Rows of JavaScript methods, registered by the source file that defines them
// and handed to DefineClass in the class's fixed order.
#pragma once

#include <napi.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

template <class T>
class MethodTable {
 public:
  using Method = Napi::Value (T::*)(const Napi::CallbackInfo&);
  struct Row {
    const char* name;
    Method method;
  };

  // A static Add in a source file registers its rows at load.
  struct Add {
    Add(std::initializer_list<Row> rows) {
      for (const Row& r : rows) Rows().push_back(r);
    }
  };

  // Descriptors for every registered row, in the order of names. A row whose
  // name is not in names, or a name with two rows, throws: no method may
  // vanish or stand twice.
  static std::vector<Napi::ClassPropertyDescriptor<T>> Descriptors(Napi::Env env,
                                                                   const char* const* names,
                                                                   size_t count) {
    std::vector<Napi::ClassPropertyDescriptor<T>> out;
    std::vector<size_t> uses(Rows().size(), 0);
    for (size_t i = 0; i < count; ++i) {
      for (size_t k = 0; k < Rows().size(); ++k) {
        if (std::strcmp(Rows()[k].name, names[i]) != 0) continue;
        ++uses[k];
        out.push_back(T::InstanceMethod(Rows()[k].name, Rows()[k].method, napi_default));
      }
    }
    for (size_t k = 0; k < Rows().size(); ++k) {
      const bool twice = std::count_if(Rows().begin(), Rows().end(), [&](const Row& r) {
                           return std::strcmp(r.name, Rows()[k].name) == 0;
                         }) > 1;
      if (uses[k] == 1 && !twice) continue;
      std::string what =
          std::string("method row ") + Rows()[k].name +
          (uses[k] == 0 ? " is not in the class's method order" : " stands more than once");
      Napi::Error::New(env, what).ThrowAsJavaScriptException();
      break;
    }
    return out;
  }

  static std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
  }
};

// Gives T the member call<F>() that a row registers: F(object, info).
template <class T>
class MethodRows {
 public:
  template <Napi::Value (*F)(T&, const Napi::CallbackInfo&)>
  Napi::Value call(const Napi::CallbackInfo& info) {
    return F(static_cast<T&>(*this), info);
  }
};

// Defines the method NAME(self, info) of Class and registers its row: the one
// place a method is declared.
#define CLASS_METHOD(Class, NAME)                                                  \
  static Napi::Value NAME(Class& self, const Napi::CallbackInfo& info);            \
  static const Class::Methods::Add NAME##_row{                                     \
      {#NAME, static_cast<Class::Methods::Method>(&Class::template call<&NAME>)}}; \
  static Napi::Value NAME([[maybe_unused]] Class& self,                            \
                          [[maybe_unused]] const Napi::CallbackInfo& info)
