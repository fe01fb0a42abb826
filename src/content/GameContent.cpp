#include "content/GameContent.h"

namespace content {

// The build gives the content target the repository's content folder (CMakeLists.txt).
std::string DefaultContentDir() { return STACKWOOD_CONTENT_DIR; }

}  // namespace content
