// The last line of every module's help text.
#pragma once

#define MVX_DOC_VERSION "Core version: 2.7"
