// Rows of JavaScript methods, registered by the source file that defines them
// and handed to DefineClass in the class's fixed order.
#pragma once

#include <napi.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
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

  // Descriptors for every registered row, in the order of names.
  static std::vector<Napi::ClassPropertyDescriptor<T>> Descriptors(const char* const* names,
                                                                   size_t count) {
    std::vector<Napi::ClassPropertyDescriptor<T>> out;
    for (size_t i = 0; i < count; ++i) {
      for (const Row& r : Rows()) {
        if (std::strcmp(r.name, names[i]) == 0) {
          out.push_back(T::InstanceMethod(r.name, r.method, napi_default));
          break;
        }
      }
    }
    return out;
  }

  static std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
  }
};
