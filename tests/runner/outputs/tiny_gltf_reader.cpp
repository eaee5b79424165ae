// tinygltf's implementation, for reading the runner's assets back in the tests. The assets have no
// images, so the library is built without image support (see CMakeLists.txt).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
