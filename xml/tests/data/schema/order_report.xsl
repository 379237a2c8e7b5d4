<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/ORDER">
    <REPORT>
      <LINE>Поручение № <xsl:value-of select="HEADER/DOC_NUM"/></LINE>
      <SUM><xsl:value-of select="AMOUNT/@amount_in_writing"/></SUM>
    </REPORT>
  </xsl:template>
</xsl:stylesheet>
