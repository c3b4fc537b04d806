// Remplacé par les tests du module.
