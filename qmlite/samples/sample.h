/*
 * What the sample programs share: a name copied into an MQI field, the connection, the
 * opening of a queue, and the end of both. Each call that fails says so with its reason
 * code, as the programs' only report.
 */
#ifndef SAMPLE_H
#define SAMPLE_H

#include <cmqc.h>
#include <stdio.h>
#include <string.h>

/* Copies a name into a fixed-width MQI field, NUL-padded; a longer name is cut. */
static inline void set_field(MQCHAR* field, const char* value, size_t size) {
  size_t length = strlen(value);
  memset(field, 0, size);
  memcpy(field, value, length < size ? length : size);
}

/* Connects to `qmname` (blank: the default queue manager); returns the reason of a failure,
 * else 0, with the connect's reason in *connreason (MQRC_ALREADY_CONNECTED, say). */
static inline MQLONG sample_connect(const char* qmname, MQHCONN* hcon, MQLONG* connreason) {
  MQCHAR48 name;
  MQLONG compcode;
  set_field(name, qmname, MQ_Q_MGR_NAME_LENGTH);
  MQCONN(name, hcon, &compcode, connreason);
  if (compcode != MQCC_FAILED) return 0;
  printf("MQCONN ended with reason code %d\n", (int)*connreason);
  return *connreason;
}

/* Opens the object `od` names (its ObjectName set from `qname` unless NULL); returns the
 * reason of a failure, else 0. */
static inline MQLONG sample_open(MQHCONN hcon, MQOD* od, const char* qname, MQLONG options,
                                 MQHOBJ* hobj) {
  MQLONG compcode, reason;
  if (qname != NULL) set_field(od->ObjectName, qname, MQ_Q_NAME_LENGTH);
  MQOPEN(hcon, od, options | MQOO_FAIL_IF_QUIESCING, hobj, &compcode, &reason);
  if (compcode != MQCC_FAILED) return 0;
  printf("MQOPEN of %.48s ended with reason code %d\n", od->ObjectName, (int)reason);
  return reason;
}

static inline void sample_close(MQHCONN hcon, MQHOBJ* hobj) {
  MQLONG compcode, reason;
  if (*hobj == MQHO_UNUSABLE_HOBJ) return;
  MQCLOSE(hcon, hobj, MQCO_NONE, &compcode, &reason);
  if (compcode == MQCC_FAILED) printf("MQCLOSE ended with reason code %d\n", (int)reason);
}

/* Disconnects unless the program was connected before it began. */
static inline void sample_disconnect(MQHCONN* hcon, MQLONG connreason) {
  MQLONG compcode, reason;
  if (*hcon == MQHC_UNUSABLE_HCONN || connreason == MQRC_ALREADY_CONNECTED) return;
  MQDISC(hcon, &compcode, &reason);
  if (compcode == MQCC_FAILED) printf("MQDISC ended with reason code %d\n", (int)reason);
}

/* Reads a line of standard input into `line` without its line end; 0 at the end of the
 * input or at a blank line. */
static inline int sample_read_line(char* line, size_t size) {
  size_t length;
  if (fgets(line, (int)size, stdin) == NULL) return 0;
  length = strlen(line);
  if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
  return length > 0;
}

#endif
