// The sample-clip tool's --help: every key, its default and what it draws.
#pragma once

namespace bt::clip {

// The usage text, ending in a newline.
const char* helpText();

} // namespace bt::clip
