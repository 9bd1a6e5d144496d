# Run by the install before it puts anything in place: of the folders it
# is about to put files in (solver_folders, relative to the prefix or
# absolute), and of the folders above them, those that are not there yet
# are written to solver_record, so that an uninstall can remove what the
# install made and nothing that was there before it. Folders recorded by an
# earlier install that are still there stay recorded.
set(root "$ENV{DESTDIR}")
file(GLOB languages LIST_DIRECTORIES true RELATIVE "${solver_locales}"
  "${solver_locales}/*")
foreach(language IN LISTS languages)
  list(APPEND solver_folders "${solver_localedir}/${language}/LC_MESSAGES")
endforeach()

set(made)
if(EXISTS "${solver_record}")
  file(STRINGS "${solver_record}" earlier)
  foreach(folder IN LISTS earlier)
    if(IS_DIRECTORY "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(folder IN LISTS solver_folders)
  if(IS_ABSOLUTE "${folder}")
    set(path "${root}${folder}")
  else()
    set(path "${root}${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  get_filename_component(path "${path}" ABSOLUTE)
  while(NOT EXISTS "${path}")
    list(APPEND made "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(SORT made)
string(REPLACE ";" "\n" lines "${made}")
file(WRITE "${solver_record}" "${lines}\n")
