// The library is built with hidden visibility: only what is marked KESTRIUM_API (the classes and
// functions of the public headers) is exported from libkestrium.so, so a host links against a
// stable surface and the loader resolves a few symbols instead of every internal one.
#pragma once

#define KESTRIUM_API __attribute__((visibility("default")))
