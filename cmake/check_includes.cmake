# The include check of the layers, run as a build step (cmake -P):
#   cmake -DMANIFEST=manifest.txt -DROOT=source-dir -DSTAMP=file -P check_includes.cmake
# MANIFEST has one line per file: "path|folder|allowed,folders|host". Each
# #include "folder/name.h" must name the file's own folder or one it
# declares; a POSIX or terminal header may be included only where host is
# set (the machine's host part). Every breach is printed as
#   path:line: #include "...": rule
# and the check fails; when none is found, STAMP is touched.

cmake_minimum_required(VERSION 3.25)

# Headers of POSIX and of the terminal, and the prefixes of their folders:
# only the host part of the machine makes system calls.
set(host_headers
  aio.h dirent.h dlfcn.h fcntl.h fnmatch.h ftw.h glob.h grp.h iconv.h langinfo.h libgen.h
  mqueue.h netdb.h poll.h pthread.h pty.h pwd.h sched.h semaphore.h signal.h spawn.h strings.h
  syslog.h termio.h termios.h unistd.h utime.h utmp.h wordexp.h curses.h ncurses.h term.h)
set(host_prefixes sys/ linux/ asm/ bits/ net/ netinet/ arpa/)

file(STRINGS ${MANIFEST} entries)
set(breaches 0)

# The number of the line of path that holds text, for the message: the
# newlines before its first place, plus one.
function(line_of path text var)
  file(READ ${path} content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    set(${var} 0 PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX REPLACE "[^\n]" "" newlines "${before}")
  string(LENGTH "${newlines}" count)
  math(EXPR number "${count} + 1")
  set(${var} ${number} PARENT_SCOPE)
endfunction()

# One breach: the raw line as the file has it, the include as shown, the rule.
function(breach path line shown rule)
  line_of(${path} "${line}" number)
  file(RELATIVE_PATH relative ${ROOT} ${path})
  message("${relative}:${number}: ${shown}: ${rule}")
  math(EXPR count "${breaches} + 1")
  set(breaches ${count} PARENT_SCOPE)
endfunction()

foreach(entry IN LISTS entries)
  if(entry STREQUAL "")
    continue()
  endif()
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 path)
  list(GET fields 1 folder)
  list(GET fields 2 allowed)
  list(GET fields 3 host)
  string(REPLACE "," ";" allowed "${allowed}")
  file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" named "${include}")
    string(REGEX REPLACE "[ \t]*//.*$" "" named "${named}")
    if(named MATCHES "^\"(.*)\"$")
      set(header "${CMAKE_MATCH_1}")
      get_filename_component(header_folder "${header}" DIRECTORY)
      if(header_folder STREQUAL folder)
        continue()
      endif()
      list(FIND allowed "${header_folder}" found)
      if(found EQUAL -1)
        breach(${path} "${include}" "#include ${named}"
          "${folder}/ does not declare ${header_folder}/ (a folder includes only from itself and the libraries it declares)")
      endif()
    elseif(named MATCHES "^<(.*)>$")
      set(header "${CMAKE_MATCH_1}")
      if(host)
        continue()
      endif()
      set(forbidden FALSE)
      list(FIND host_headers "${header}" found)
      if(found GREATER -1)
        set(forbidden TRUE)
      endif()
      foreach(prefix IN LISTS host_prefixes)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(forbidden TRUE)
        endif()
      endforeach()
      if(forbidden)
        breach(${path} "${include}" "#include ${named}"
          "a POSIX or terminal header in ${folder}/ (only machine/system/ and machine/terminal/ make system calls)")
      endif()
    endif()
  endforeach()
endforeach()

if(breaches GREATER 0)
  message(FATAL_ERROR "${breaches} include(s) against the layers")
endif()
file(TOUCH ${STAMP})
