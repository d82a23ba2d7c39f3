# Where this build looks for its results service. The defaults point at the local service
# (qivra28-service) so that everything runs on one machine; a deployment overrides them with -D.
set(QIVRA_SERVICE_PORT "28028" CACHE STRING "Port of the local results service")
set(QIVRA_CONFIG_URL "http://127.0.0.1:${QIVRA_SERVICE_PORT}/qivra/config.txt" CACHE STRING
    "Remote-configuration URL (compiled in enciphered)")
set(QIVRA_RESULTS_HOST "127.0.0.1:${QIVRA_SERVICE_PORT}" CACHE STRING
    "Current results host; legacy feed addresses are rewritten to it")
set(QIVRA_LEGACY_DOMAIN "old-results.qivra.invalid" CACHE STRING
    "Legacy results domain that stored feed addresses may still name")
set(QIVRA_DOWNLOAD_PAGE "http://127.0.0.1:${QIVRA_SERVICE_PORT}/qivra/download.html" CACHE STRING
    "Page opened when a newer version is published")
set(QIVRA_CONTACT_LINES "客服QQ：28028028|下载地址：http://127.0.0.1:${QIVRA_SERVICE_PORT}/qivra/download.html" CACHE STRING
    "Makers' contact and download lines of the update message, separated by |")

# The results service's wall clock, in which every feed gives its times: a fixed offset from
# UTC without daylight saving, as "+08:00" or in minutes ("480"). The machine's own zone never
# enters into reading a feed.
set(QIVRA_FEED_UTC_OFFSET "+08:00" CACHE STRING
    "UTC offset of the results service's clock (\"+HH:MM\", \"-HH:MM\" or minutes)")
if(QIVRA_FEED_UTC_OFFSET MATCHES "^([+-]?)([0-9][0-9]?):([0-5][0-9])$")
  math(EXPR QIVRA_FEED_UTC_OFFSET_MINUTES "${CMAKE_MATCH_2} * 60 + ${CMAKE_MATCH_3}")
  if(CMAKE_MATCH_1 STREQUAL "-")
    math(EXPR QIVRA_FEED_UTC_OFFSET_MINUTES "0 - ${QIVRA_FEED_UTC_OFFSET_MINUTES}")
  endif()
elseif(QIVRA_FEED_UTC_OFFSET MATCHES "^[+-]?[0-9]+$")
  math(EXPR QIVRA_FEED_UTC_OFFSET_MINUTES "${QIVRA_FEED_UTC_OFFSET}")
else()
  message(FATAL_ERROR "QIVRA_FEED_UTC_OFFSET is not \"+HH:MM\", \"-HH:MM\" or minutes: ${QIVRA_FEED_UTC_OFFSET}")
endif()
if(QIVRA_FEED_UTC_OFFSET_MINUTES LESS -720 OR QIVRA_FEED_UTC_OFFSET_MINUTES GREATER 840)
  message(FATAL_ERROR "QIVRA_FEED_UTC_OFFSET is outside -12:00..+14:00: ${QIVRA_FEED_UTC_OFFSET}")
endif()
# Every zone's offset is a whole number of quarter hours; anything else is a slip ("+8" for "+08:00").
math(EXPR _feed_offset_quarter "${QIVRA_FEED_UTC_OFFSET_MINUTES} % 15")
if(NOT _feed_offset_quarter EQUAL 0)
  message(FATAL_ERROR "QIVRA_FEED_UTC_OFFSET is ${QIVRA_FEED_UTC_OFFSET_MINUTES} minutes, not a whole number of "
                      "quarter hours (write hours as \"+HH:MM\"): ${QIVRA_FEED_UTC_OFFSET}")
endif()
