/*
 * Delivers a sign-in code by appending one JSON line (recipient, subject, code, text, send time)
 * to the file at path_ and echoing the code on standard output.
 */
#include "auth/outbox.hpp"

#include <boost/json.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "core/clock.hpp"

namespace tsr::auth {

void Outbox::sendSignInCode(const std::string& to, const std::string& code) {
  boost::json::object line;
  line["to"] = to;
  line["subject"] = "Your Tessarind sign-in code";
  line["code"] = code;
  line["text"] = "Your sign-in code is " + code + ". It expires in 5 minutes.";
  line["sentAt"] = isoNow();
  {
    // The block closes the stream before the console line is written.
    std::ofstream out(path_, std::ios::app);
    out << boost::json::serialize(line) << "\n";
  }
  std::cout << "[outbox] sign-in code for " << to << ": " << code << std::endl;
}

}  // namespace tsr::auth
