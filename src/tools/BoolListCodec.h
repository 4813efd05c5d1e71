#pragma once
// Lists of flags in data files and dumps: std::vector<bool> hands out proxy
// elements, which the generic list codec cannot read into.
#include <vector>

#include "engine/scene/Reflection.h"

namespace bw {

template <>
struct FieldCodec<std::vector<bool>> {
  static json write(const std::vector<bool>& v, const WriteContext&) {
    json a = json::array();
    for (bool b : v) a.push_back(b);
    return a;
  }
  static void read(const json& j, std::vector<bool>& v, const ReadContext& ctx) {
    if (!j.is_array()) throw json::type_error::create(302, "expected an array", &j);
    std::vector<bool> out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      bool b = false;
      FieldCodec<bool>::read(j[i], b, ctx);
      out[i] = b;
    }
    v = std::move(out);
  }
};

}  // namespace bw
