// Answer scripts for end-to-end runs of holquest, each answer ended by ENTER, kept in one place so
// that every test walks the interview the same way.
#pragma once

#include <string>

namespace holventa::e2e {

// Identity and location for a Canadian user in the north.
inline const std::string kIdentityAnswers =
    "JOHN SMITH\r12 MAIN STREET\rMONTREAL\rQUEBEC\rH3C 3J7\rC\rN\r20000\rM\r";

// From the age to the last house question: a non-smoker of 40 among no other smokers, living
// alone, with symptoms worst at home (so no work question and no recommendation screen), in a
// house of 5 years with no kitchen or bathroom fan.
inline const std::string kProfileToHouseAnswers =
    "40\r12\r8\rN\rN\rN\r"   // profile and smoking
    "0\r3\rN\rY\r2\rN\rH\r"  // household and symptoms
    "N\r5\rY\rN\rN\r";       // house

// The answers from the heating menu to the last appraisal, each ended by ENTER; `skin` answers
// whether skin problems were passed on ("Y" brings the advice and its pause). The answers before
// the heating menu give no renovation, a house of 5 years and a user living alone, so the
// renovation, flaking-paint and toddler questions are not asked.
inline std::string HeatingToHabits(const std::string& skin) {
  return "E\r7\r2.5\rY\rE\rE\rN\rN\rY\r60\r18\r"                               // heating
         "Y\rO\rN\rY\rN\rY\rN\rY\r40\r14\rR\r"                                 // moisture
         "N\rY\rR\rP\rN\rN\r4\r1\rN\rN\rY\rN\rO\rN\rR\rN\rN\r0\rN\rN\rN\rR\r"  // activities
         "N\rN\rN\rA\rN\rD\rN\rN\r"                                            // surroundings
         "N\rN\rN\rY\rN\r6\rY\rN\r10\rN\rN\r" +
         skin + "\r" + (skin == "Y" ? "\r" : "") + "N\r5\r0\rN\rS\rY\r";  // habits
}

// Every answer from the first question to the report's pause.
inline std::string AllAnswers(const std::string& skin = "N") {
  return kIdentityAnswers + kProfileToHouseAnswers + HeatingToHabits(skin);
}

}  // namespace holventa::e2e
