// The header block of a message as GMime writes it (the message's headers and those of its top
// MIME part), which delivery keeps as the message's transport headers.
#pragma once

#include <gmime/gmime.h>

#include <string>

namespace platform {

class MailHeaderBlock {
 public:
  // The block of `msg`: built here from the parsed headers, since GMime's writer runs every
  // header through a printf and a stream with a line-end filter; a header changed since it was
  // parsed (GMime writes it anew) or a CR anywhere (the filter drops CRs) leaves the work to
  // GMime.
  static std::string Of(GMimeMessage* msg);
};

}  // namespace platform
