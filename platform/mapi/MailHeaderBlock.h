// The header block of a message as GMime writes it (the message's headers and those of its top
// MIME part), which delivery keeps as the message's transport headers.
#pragma once

#include <gmime/gmime.h>

#include <string>

namespace platform {

class MailHeaderBlock {
 public:
  // A release of GMime.
  struct Release {
    unsigned major, minor, micro;
    constexpr bool operator==(const Release&) const = default;
    // The GMime loaded in this process.
    static Release Loaded();
  };
  // The GMime whose headers this was built with.
  static constexpr Release kBuilt{GMIME_MAJOR_VERSION, GMIME_MINOR_VERSION, GMIME_MICRO_VERSION};
  // The GMime whose header record the block's own reading was written for: that reading needs
  // one field GMime keeps private, so it is used only when GMime is this release both at build
  // and at run time.
  static constexpr Release kWrittenFor{3, 2, 13};

  // Who made a block: this class from GMime's parsed headers, or GMime's own header writer.
  enum class Writer { Parsed, GMime };

  // The block of `msg` with `loaded` the GMime of the process; *writer (when given) says who
  // made it. Both ways give the same bytes; the parsed headers are read when they can be, as
  // GMime's writer runs every header through a printf and a stream with a line-end filter.
  static std::string Of(GMimeMessage* msg, const Release& loaded = Release::Loaded(), Writer* writer = nullptr);
};

}  // namespace platform
