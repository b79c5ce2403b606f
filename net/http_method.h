#pragma once
// The request methods the program sends.

namespace quillet {

enum class HttpMethod { get, post, head };  // a value outside these is a GET

}  // namespace quillet
