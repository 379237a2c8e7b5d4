<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="leak_part.xsl"/>
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/">
    <OUT>
      <FROM_IMPORT><xsl:call-template name="secret"/></FROM_IMPORT>
      <FROM_DOCUMENT><xsl:value-of select="document('../xxe/external_entity.xml')/r/v"/></FROM_DOCUMENT>
      <FROM_DTD><xsl:value-of select="document('../xxe/local_dtd.xml')/r/w/@flag"/></FROM_DTD>
    </OUT>
  </xsl:template>
</xsl:stylesheet>
