// The one way the call frame includes RapidJSON. Our patched copy of its
// internal stack comes first and takes the installed one's place (same
// include guard): RapidJSON 1.1.0's stack does arithmetic on a null
// pointer on its first push, which every parse and every answer makes.
#pragma once

#ifdef RAPIDJSON_INTERNAL_STACK_H_
#error "a RapidJSON header was included before ffi/json/rapidjson.h"
#endif
#include "ffi/json/rapidjson_stack.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
