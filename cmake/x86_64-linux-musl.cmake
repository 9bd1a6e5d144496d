# The program against musl, Alpine's C library, with Debian's musl-tools:
# g++ with musl's specs, libstdc++'s headers (the program needs none of
# its library), and musl's own gettext and iconv.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(musl_specs /usr/lib/x86_64-linux-musl/musl-gcc.specs)
set(CMAKE_CXX_COMPILER g++)
# The specs leave out every standard include folder, libstdc++'s too;
# its glibc-configured headers ask glibc's version, which musl has none of.
execute_process(COMMAND g++ -dumpversion OUTPUT_VARIABLE gxx_version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_FLAGS_INIT "-specs ${musl_specs} \
-isystem /usr/include/c++/${gxx_version} \
-isystem /usr/include/x86_64-linux-gnu/c++/${gxx_version} \
-D'__GLIBC_PREREQ(major,minor)=0'")

set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl /usr/include/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
