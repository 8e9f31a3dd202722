/*
 * Parses the drawing with its references left in place, walks the tree once and adds up what each
 * reference would expand to, throwing as soon as the sum passes the budget. An entity's weight
 * comes from its own text, which may name further entities, so weighing recurses between the two
 * methods of one shared object that remembers finished weights.
 */
#include "backends/svg-renderer/entity_budget.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "backends/common/untrusted_xml.h"

namespace talvorin::backends {

namespace {

constexpr int kMaxEntityNesting = 64;

// Sums stop just above the budget, so no count can overflow.
std::size_t add(std::size_t a, std::size_t b) { return std::min(a + std::min(b, kMaxEntityExpansion + 1), kMaxEntityExpansion + 1); }

std::string text_of(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// What the references of one document expand to, each entity weighed once.
class EntityWeights {
 public:
  explicit EntityWeights(xmlDoc* doc) : doc_(doc) {}

  std::size_t reference(const std::string& name, int depth) {
    xmlEntity* entity = xmlGetDocEntity(doc_, reinterpret_cast<const xmlChar*>(name.c_str()));
    if (!entity) return 0;  // undeclared: librsvg refuses such a document itself
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return 1;
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY)
      throw std::runtime_error("The drawing refers to the external entity '" + name + "', which is not loaded");
    if (auto known = weights_.find(entity); known != weights_.end()) return known->second;
    if (depth > kMaxEntityNesting) throw std::runtime_error("The drawing's entities are nested too deeply");
    // The weight is stored only once the whole value is weighed, so an entity that leads back to
    // itself is not found in the map and ends at the nesting limit.
    const std::size_t weight = text(entity->content, depth + 1);
    weights_[entity] = weight;
    return weight;
  }

  // Text in which "&name;" stands for an entity, as in an entity's own value or a
  // namespace declaration.
  std::size_t text(const xmlChar* value, int depth) {
    // With x weighing 10, "ab&x;c" gives 2 + 10 + 1 = 13. An ampersand without a semicolon counts
    // as plain text.
    std::size_t size = 0;
    const char* p = value ? reinterpret_cast<const char*>(value) : "";
    while (*p) {
      const char* amp = std::strchr(p, '&');
      if (!amp) return add(size, std::strlen(p));
      size = add(size, static_cast<std::size_t>(amp - p));
      const char* semicolon = std::strchr(amp, ';');
      if (!semicolon) return add(size, std::strlen(amp));
      // Four bytes is the longest UTF-8 form, so a character reference is never weighed too low.
      if (amp[1] == '#')
        size = add(size, 4);  // one character
      else
        size = add(size, reference(std::string(amp + 1, semicolon), depth));
      p = semicolon + 1;
    }
    return size;
  }

 private:
  xmlDoc* doc_;
  std::map<xmlEntity*, std::size_t> weights_;
};

// Every node of the document once, without recursion; entity references and the
// document type are not entered.
template <class Visit>
void for_each_node(xmlDoc* doc, Visit visit) {
  xmlNode* node = doc->children;
  while (node) {
    visit(node);
    // A reference's child is the entity declaration itself, whose parent is the document type;
    // climbing from there would not lead back to the reference.
    const bool enter = node->children && node->type != XML_ENTITY_REF_NODE && node->type != XML_DTD_NODE;
    if (enter) {
      node = node->children;
      continue;
    }
    while (node && !node->next) node = node->parent == reinterpret_cast<xmlNode*>(doc) ? nullptr : node->parent;
    if (node) node = node->next;
  }
}

}  // namespace

void check_entity_budget(std::string_view svg, const std::string& url) {
  const xml::Document doc = xml::parse_untrusted(svg, url);
  if (!doc->intSubset || !doc->intSubset->entities) return;

  EntityWeights weights(doc.get());
  std::size_t total = 0;
  for_each_node(doc.get(), [&](xmlNode* node) {
    if (node->type == XML_ENTITY_REF_NODE) {
      total = add(total, weights.reference(text_of(node->name), 0));
    } else if (node->type == XML_ELEMENT_NODE) {
      // Attributes hang off the element apart from its children, so the walk does not reach them.
      for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
        for (xmlNode* part = attribute->children; part; part = part->next)
          if (part->type == XML_ENTITY_REF_NODE) total = add(total, weights.reference(text_of(part->name), 0));
      for (xmlNs* ns = node->nsDef; ns; ns = ns->next) total = add(total, weights.text(ns->href, 0));
    }
    // Sums stop one above the budget, which still trips this test. For a 20,000-byte entity, 52
    // references make 1,040,000 and pass; the 53rd exceeds 1,048,576.
    if (total > kMaxEntityExpansion)
      throw std::runtime_error("The drawing's entity references expand to more than " +
                               std::to_string(kMaxEntityExpansion / (1 << 20)) + " MB");
  });
}

}  // namespace talvorin::backends
