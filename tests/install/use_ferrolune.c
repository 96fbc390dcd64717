/* A program that uses an installed Ferrolune as any C program would: the
 * header and the library found through pkg-config. It checks the interface
 * version, encodes a reading, and, given a model path, looks that reading
 * up in the model. Prints what it found; exits nonzero on any failure. */
#include <ferrolune.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char *what, int32_t status) {
  char message[512];
  uint64_t required = 0;
  if (ferrolune_last_error(message, sizeof message, &required) != FERROLUNE_OK) message[0] = '\0';
  fprintf(stderr, "use_ferrolune: %s failed with status %d: %s\n", what, (int)status, message);
  return 1;
}

/* The result's text in a new buffer, by the two-call protocol. */
static char *read_result(const ferrolune_result *result) {
  uint64_t required = 0;
  if (ferrolune_result_read(result, NULL, 0, &required) != FERROLUNE_BUFFER_TOO_SMALL) return NULL;
  char *text = malloc(required);
  if (text && ferrolune_result_read(result, text, required, &required) != FERROLUNE_OK) {
    free(text);
    return NULL;
  }
  return text;
}

int main(int argc, char **argv) {
  if (ferrolune_abi_version() != 1) {
    fprintf(stderr, "use_ferrolune: interface version %d, expected 1\n", (int)ferrolune_abi_version());
    return 1;
  }
  static const char request[] = "{\"operation\":\"encode\",\"reading\":\"\xe3\x84\x87\xe3\x84\x9a\"}";
  ferrolune_result *result = NULL;
  int32_t status = ferrolune_reading_codec(request, strlen(request), &result);
  if (status != FERROLUNE_OK) return fail("ferrolune_reading_codec", status);
  char *answer = read_result(result);
  ferrolune_result_free(&result);
  if (!answer) return fail("ferrolune_result_read", -1);
  printf("codec: %s\n", answer);
  free(answer);
  if (argc < 2) return 0;

  ferrolune_database *model = NULL;
  status = ferrolune_database_open(argv[1], strlen(argv[1]), &model);
  if (status != FERROLUNE_OK) return fail("ferrolune_database_open", status);
  status = ferrolune_model_query(model, FERROLUNE_QUERY_CANGJIE, "a", 1, &result);
  if (status != FERROLUNE_OK) {
    ferrolune_database_close(&model);
    return fail("ferrolune_model_query", status);
  }
  uint64_t rows = 0;
  ferrolune_result_row_count(result, &rows);
  ferrolune_result_free(&result);
  ferrolune_database_close(&model);
  printf("cangjie a: %llu rows\n", (unsigned long long)rows);
  return rows > 0 ? 0 : 1;
}
