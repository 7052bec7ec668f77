# encode -> info -> decode on the bundled sample, then a check that the decoded PNG shows the
# same picture; and a short SubRip script through convert -> info -> export. Each command is
# echoed so that the output reads as a session at a terminal.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(COPY_FILE ${SAMPLE} ${OUT}/sample.png)
function(Step program)
  get_filename_component(name ${program} NAME)
  string(REPLACE ";" " " shown "${name};${ARGN}")
  message("\n$ ${shown}")
  execute_process(COMMAND ${program} ${ARGN} WORKING_DIRECTORY ${OUT} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed: ${shown}")
  endif()
endfunction()
Step(${XSUB} encode sample.png -o sample.xsub --start 0:01:02.003 --end 0:01:05.500 --at 640,400)
Step(${XSUB} info sample.xsub)
Step(${XSUB} decode sample.xsub -o sample-decoded.png)
Step(${SAME_PICTURE} sample.png sample-decoded.png)
file(WRITE ${OUT}/film.srt
  "1\n00:00:01,000 --> 00:00:03,000\nA first line\n\n"
  "2\n00:00:04,000 --> 00:00:06,500\n<i>and a second,</i>\n<font color=\"#FFFF00\">in two parts</font>\n")
Step(${XSUB} convert film.srt -o track --frame 1920x1080)
Step(${XSUB} info track)
Step(${XSUB} export track -o bdn --title film)
message("\nThe decoded picture is ${OUT}/sample-decoded.png")
message("The track's BDN XML is ${OUT}/bdn/film.xml")
