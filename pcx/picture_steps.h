// Which steps decode a picture's codes: the widest the processor has, or, by name, "ssse3" or
// "plain", narrower ones that it would not pick, so that tests and the fuzzer can run each and
// compare them. TAVIRO_PICTURE_STEPS in the environment names them at start; a build without
// the byte shuffles has the plain steps alone and takes no other.
#pragma once

void use_picture_steps(const char* steps);
