# Builds the Debian package from the build tree and checks that it carries the
# program with everything a desktop needs: cmake -DBUILD=<build dir> -P check_package.cmake
set(out ${BUILD}/package-check)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND cpack --config ${BUILD}/CPackConfig.cmake -B ${out}
                RESULT_VARIABLE built OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB packages ${out}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${out}, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE contents RESULT_VARIABLE listed)
execute_process(COMMAND dpkg-deb -f ${packages} Depends OUTPUT_VARIABLE depends)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${packages}")
endif()
foreach(file
    ./usr/bin/qarnix ./usr/bin/qarnix-cli ./usr/bin/orvane-regsvr
    ./usr/lib/libdravix.so ./usr/lib/libkelnumeron.so ./usr/lib/libhalvex.so ./usr/lib/liborvisa.so
    ./usr/share/applications/qarnix.desktop ./usr/share/mime/packages/qarnix-setup.xml
    ./usr/share/icons/hicolor/scalable/apps/qarnix.svg ./usr/share/qarnix/help/qarnix.toc
    ./usr/share/qarnix/help/index.html ./usr/share/man/man1/qarnix.1
    ./usr/share/bash-completion/completions/qarnix-cli
    ./usr/lib/python3/dist-packages/orvane_automation/__init__.py
    ./usr/lib/python3/dist-packages/orvane_automation/_library.py)
  string(FIND "${contents}" " ${file}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${file}")
  endif()
endforeach()
foreach(dependency libqt6widgets6 libfftw3-double3 shared-mime-info)
  string(FIND "${depends}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()
file(REMOVE_RECURSE ${out})
message(STATUS "package ${packages} carries the program, its libraries, help and desktop files")
